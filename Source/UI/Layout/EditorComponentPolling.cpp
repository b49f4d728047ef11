/*
 * Polls the processor on a timer and carries what changed to the pattern grid, the lane editor,
 * the sequencer and the preset label. A tick compares counters with the values seen last, picks
 * the next polling rate, and stops after the step highlight when the editor is not the active one.
 * Parameter changes arrive as atomic flags, which the tick and handleAsyncUpdate() both take with
 * exchange, so only one of them handles a change. refreshDisplays() is their shared path to the
 * displays, and updatePlayheads() below it uses highlightedThumbnail, playheadsLive and
 * thumbnailClearPending to know what is still drawn.
 */
#include "UI/Layout/EditorComponent.h"

#include "Engine/StepSequencer.h"
#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Layout/SequencerStateKey.h"
#include "UI/Theme/ShownInWindow.h"

#include <cmath>

namespace
{
    constexpr int numSlots = 32;
    constexpr int numSteps = 8;
    // An active editor polls at 30 Hz while something moves and at 10 Hz at rest; an inactive one
    // at 10 Hz while playing and once a second when stopped.
    constexpr int activeHz = 30;
    constexpr int quietHz = 10;
    constexpr int playingHz = 10;
    constexpr int idleHz = 1;
    constexpr double visualiserIntervalMs = 33.0;
    constexpr double browserPollIntervalMs = 10000.0;
}

// Maps a normalised parameter value onto slots 0 to 31: 0.5 gives 15.5, which rounds to slot 16,
// and 1.0 gives 31. Values outside 0 to 1 are clamped to the first or last slot.
int EditorComponent::slotOf (float normalisedValue)
{
    return juce::jlimit (0, numSlots - 1, (int) std::round (normalisedValue * (float) (numSlots - 1)));
}

// With several editors open, window focus or keyboard focus makes one active; if it has neither,
// it must be the one recorded in mostRecentlyActive.
bool EditorComponent::isActiveEditor() const
{
    if (instanceCount.load() <= 1)
        return true;
    if (auto* peer = getPeer(); peer != nullptr && peer->isFocused())
        return true;
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && (focused == this || isParentOf (focused)))
        return true;
    return mostRecentlyActive.load() == this;
}

// The tick calls this each time it picks a rate, so the usual case, an unchanged rate, leaves the
// timer alone.
void EditorComponent::setTimerRate (int hz)
{
    if (hz == timerHz)
        return;
    timerHz = hz;
    timer.setRateHz (hz);
}

void EditorComponent::timerCallback()
{
    // A hidden editor returns before it stores any counter, so one that moved meanwhile still
    // differs on the first tick after the editor shows again.
    if (! isShownInWindow (*this))
        return;

    const auto active = isActiveEditor();
    const auto playing = processor.isPlaybackActive();
    auto& laneEditor = patternController.getEditor();

    if (! playing && laneEditor.isShowingLive())
        laneEditor.clearLiveView();

    // True only on the first tick that sees playback stopped: audioRunning holds the previous
    // tick's answer until it is updated below.
    if (audioRunning && ! playing)
    {
        patternController.refreshLiveThumbnails();
        patternController.refreshEditorLive (false);
    }
    audioRunning = playing;

    if (const auto liveChanges = processor.getLiveChangeCount(); liveChanges != lastLiveChangeCount)
    {
        lastLiveChangeCount = liveChanges;
        patternController.refreshLiveThumbnails();
        patternController.refreshEditorLive (false);
    }

    // A load replaced the library. The open slot is reloaded from it, with the
    // pending edit the load brought (loads drop the ones made before). While a
    // dialog is up the change waits, so a prompt's answer still meets the
    // state it asked about.
    if (const auto revision = processor.getLibraryRevision(); revision != lastLibraryRevision && ! modal.isVisible())
    {
        // Stored only when no dialog is up, so a revision that arrives under one is still seen as
        // new on later ticks.
        lastLibraryRevision = revision;
        const auto slot = patternController.getEditedSlot();
        if (patternController.isEditorOpen() && slot >= 0)
        {
            processor.revertPatternSlot (slot);
            patternController.openEditor (slot);
        }
    }

    // The store put a restored preset in its place in the list, or found it
    // gone: the browser takes the list and the preset, the label follows.
    if (const auto identity = processor.getPresetManager().getIdentityRevision(); identity != lastIdentityRevision)
    {
        lastIdentityRevision = identity;
        presetBrowser.rescanPresetListInBackground();
    }

    // Frames come a little early or late: judged exactly, about half of a
    // 30 Hz poll's frames would skip the display.
    if (const auto now = juce::Time::getMillisecondCounterHiRes(); FramePacer::hasElapsed (lastVisualiserMs, now, visualiserIntervalMs))
    {
        lastVisualiserMs = now;
        stereoDisplay.updateFromProcessor();
    }

    // Stopped with nothing moving, the active editor polls slowly enough for
    // its window to rest between paints, and still sees the transport start
    // or audio arrive within a tenth of a second.
    const auto quiet = ! playing && ! stereoDisplay.hasPicture() && ! dragWire.isActive()
                       && ! (patternController.isEditorOpen() && laneEditor.isPulsing());
    setTimerRate (active ? (quiet ? quietHz : activeHz) : (playing ? playingHz : idleHz));

    if (! active)
    {
        // An inactive editor only follows the sequencer's playing step.
        if (playing != stepHighlightPlaying)
        {
            stepHighlightPlaying = playing;
            if (playing)
                sequencerController.refreshPlayingStep();
            else
                sequencerController.clearPlayingStep();
        }
        else if (playing)
        {
            sequencerController.refreshPlayingStep();
        }
        return;
    }

    // The old value is kept because a stop needs one more refresh: playing is already false, but
    // wasLive still lets refreshDisplays() run and remove the playheads.
    const auto wasLive = playheadsLive;
    playheadsLive = playing;
    // Whichever of this tick and the async update takes the pending change
    // shows it in full, the preset line's edited mark included.
    const auto pending = parameterChangedPending.exchange (false);
    if (editedCheckPending.exchange (false))
        presetBrowser.requestEditedCheck();
    if (pending)
        refreshPresetLabel();
    if (playing || wasLive || pending || dragWire.isActive() || thumbnailClearPending)
        refreshDisplays (pending);

    if (patternController.isEditorOpen())
        laneEditor.updateLiveIndicators();

    // Only the active editor gets this far, so an inactive one with its browser open does not
    // rescan. The interval of 10000 ms is ten seconds.
    if (const auto now = juce::Time::getMillisecondCounterHiRes(); browserOpen && now - lastBrowserPollMs >= browserPollIntervalMs)
    {
        lastBrowserPollMs = now;
        presetBrowser.rescanPresetListInBackground();
        refreshPresetLabel();
        updateUndoRedoEnablement();
    }
}

void EditorComponent::handleAsyncUpdate()
{
    // The flags are taken before any work starts, so a change that arrives during the refresh
    // raises its flag again and is not lost. Several changes made before this runs are handled in
    // one pass.
    const auto stateChanged = stateChangedPending.exchange (false);
    const auto libraryChanged = libraryRefreshPending.exchange (false);
    const auto parameterChanged = parameterChangedPending.exchange (false);
    if (editedCheckPending.exchange (false))
        presetBrowser.requestEditedCheck();

    if (stateChanged)
    {
        refreshAll();
        patternController.refreshLiveThumbnails();
        patternController.refreshEditorLive (false);
    }

    if (libraryChanged)
    {
        patternController.refreshLiveThumbnails();
        patternController.refreshThumbnails();
        presetBrowser.syncToProcessorPreset();
        refreshPresetLabel();
        sequencerController.refreshSteps();
        sequencerController.syncWithProcessor();
        syncActivePatternHighlight();
        updateUndoRedoEnablement();
    }

    if (parameterChanged)
    {
        refreshPresetLabel();
        refreshDisplays (true);
    }

    globalBlock.updateValueLabels();
    updateUndoRedoEnablement();
}

//==============================================================================
void EditorComponent::refreshDisplays (bool forced)
{
    sequencerController.syncWithProcessor();
    globalBlock.updateValueLabels();

    auto& selector = patternController.getSelector();
    if (selector.isVisible())
        syncActivePatternHighlight();

    updatePlayheads();

    if (selector.isVisible())
    {
        syncSequencerMode();
        if (selector.isVisible())
        {
            // Badges are updated when the playing step, the sequencer switch or a step's slot has
            // changed; forced updates them regardless.
            const auto key = computeSequencerStateKey();
            if (key != sequencerStateKey || forced)
            {
                sequencerStateKey = key;
                selector.updateStepBadges();
            }
        }
    }

    updateDragWirePointer();
    syncBypassScrim();
}

juce::int64 EditorComponent::computeSequencerStateKey() const
{
    // Passing -1 when stopped separates that state from step 0 playing.
    const auto playingStep = processor.isPlaybackActive() ? processor.getCurrentStep() : -1;
    std::array<int, numSteps> slots {};
    for (int step = 0; step < numSteps; ++step)
        slots[(size_t) step] = processor.getStepSlot (step);
    return makeSequencerStateKey (playingStep, isSequencerOn(), slots);
}

// Used while playback runs but the sounding slot or its position cannot be determined, so that no
// stale playhead stays on view.
void EditorComponent::clearAllPlayheads()
{
    auto& selector = patternController.getSelector();
    if (selector.isVisible())
        for (int slot = 0; slot < numSlots; ++slot)
            if (auto* thumbnail = selector.getThumbnail (slot))
                thumbnail->setPlayheadPosition (-1.0f);
    if (patternController.isEditorOpen())
        patternController.getEditor().setPlayheadPosition (-1.0f);
    highlightedThumbnail = -1;
}

void EditorComponent::updatePlayheads()
{
    auto& selector = patternController.getSelector();
    auto& laneEditor = patternController.getEditor();
    const auto editorOpen = patternController.isEditorOpen();

    if (! processor.isPlaybackActive())
    {
        if (! playheadsLive && highlightedThumbnail < 0 && ! thumbnailClearPending && ! editorOpen)
            return;

        if (selector.isVisible())
        {
            // highlightedThumbnail names the one slot to clear. When the lookup finds no
            // thumbnail, the loop clears all 32 instead.
            if (auto* thumbnail = selector.getThumbnail (highlightedThumbnail))
                thumbnail->setPlayheadPosition (-1.0f);
            else
                for (int slot = 0; slot < numSlots; ++slot)
                    selector.getThumbnail (slot)->setPlayheadPosition (-1.0f);
            thumbnailClearPending = false;
        }
        else if (playheadsLive || highlightedThumbnail >= 0)
        {
            // A hidden grid keeps its old playhead for now. highlightedThumbnail is forgotten
            // below, so this flag records that a clear is still owed and keeps the stopped tick
            // refreshing until the grid shows.
            thumbnailClearPending = true;
        }

        if (editorOpen)
            laneEditor.setPlayheadPosition (-1.0f);
        playheadsLive = false;
        highlightedThumbnail = -1;
        return;
    }

    playheadsLive = true;
    if (! selector.isVisible() && ! editorOpen)
        return;

    // The slot that sounds now and the step player that plays it.
    if (processor.getParameterState().getParameter (ParameterIds::stepSequencerEnabled) == nullptr)
        return;

    // With the sequencer off, player 0 is read for the active pattern. With it on, step 3 is read
    // from player 3, and a stepPattern value of 5/31 gives slot 5.
    int slot = 0;
    int player = 0;
    if (isSequencerOn())
    {
        const auto step = processor.getCurrentStep();
        const auto* stepParameter = juce::isPositiveAndBelow (step, numSteps)
                                        ? processor.getParameterState().getParameter (ParameterIds::stepPattern[step])
                                        : nullptr;
        if (stepParameter == nullptr)
        {
            clearAllPlayheads();
            return;
        }
        slot = slotOf (stepParameter->getValue());
        player = step;
    }
    else
    {
        const auto* active = processor.getParameterState().getParameter (ParameterIds::activePattern);
        if (active == nullptr)
        {
            clearAllPlayheads();
            return;
        }
        slot = slotOf (active->getValue());
    }

    PlayerCell cell;
    if (! processor.getSequencer().getPlayerCell (player, cell) || cell.cellCount <= 0 || cell.swungPhase < 0.0f)
    {
        clearAllPlayheads();
        return;
    }

    if (const auto pattern = processor.getPatternLibrary().getSharedPattern (slot); pattern == nullptr || pattern->length <= 0)
    {
        clearAllPlayheads();
        return;
    }

    const auto position = juce::jmin (cell.swungPhase, 1.0f);
    if (selector.isVisible())
    {
        // When the sound moves to another slot, only the slot recorded last is wiped, which saves
        // a pass over the whole grid.
        if (highlightedThumbnail != slot)
            if (auto* previous = selector.getThumbnail (highlightedThumbnail))
                previous->setPlayheadPosition (-1.0f);
        selector.getThumbnail (slot)->setPlayheadPosition (position);
        highlightedThumbnail = slot;
    }
    // The open slot shows a playhead only while it is the one sounding: with slot 4 open and slot
    // 7 playing, the editor gets -1.
    if (editorOpen)
        laneEditor.setPlayheadPosition (patternController.getEditedSlot() == slot ? position : -1.0f);
}
