/*
 * Connects the editor's child components to each other and to the processor, and turns their
 * callbacks into actions. Toolbar actions that could lose a pattern edit pass through a confirm
 * method first, which either runs a continuation at once or hands it to a modal prompt that runs
 * it after the answer. Changes reported by the processor raise atomic flags and trigger an async
 * update, which refreshes the displays later. The refresh and sync methods copy processor state
 * back into the components, while the drag-wire methods share dragWireSource to decide which side
 * may take the wire.
 */
#include "UI/Layout/EditorComponent.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Pattern/LiveRandomPanel.h"
#include "UI/Pattern/SequencerShufflePanel.h"
#include "UI/Theme/ShownInWindow.h"

#include <array>

namespace
{
    constexpr int numSlots = 32;
    constexpr int numSteps = 8;

    // The prompts act on confirm or discard only; any other result leaves the edit as it is.
    enum PromptResult
    {
        cancelAnswer = 0,
        confirmAnswer = 1,
        discardAnswer = 2
    };
}

//==============================================================================
void EditorComponent::wireCallbacks()
{
    patternController.onEditorShownOrHidden = [this] { onPatternPanelLayoutChanged(); };
    patternController.onPatternSaved = [this] { onPatternPresetRefresh(); };
    patternController.onOpenLiveRandomizer = [this] { showPatternLiveRandomizer(); };
    patternController.onPendingEditChanged = [this] { onPatternEdited(); };
    patternController.sequencerController = &sequencerController;

    sequencerController.onChanged = [this] { onSequencerChanged(); };
    auto& block = sequencerController.getBlock();
    block.onOpenLiveRandomizer = [this] { showSequencerLiveRandomizer(); };

    toolbar.onBrowser = [this] { onBrowserButton(); };
    toolbar.onInit = [this] { confirmSavePatternEdits ([this] { loadInitPreset(); }); };
    // Undo and redo ask only about an open edit and offer no Save. Init, previous, next and
    // opening the browser use the save prompt, which also asks about parked edits.
    toolbar.onUndo = [this] { confirmDiscardPatternEdits ([this] { undo(); }); };
    toolbar.onRedo = [this] { confirmDiscardPatternEdits ([this] { redo(); }); };
    toolbar.onPrevious = [this] { confirmSavePatternEdits ([this] { presetBrowser.loadAdjacentPreset (-1); }); };
    toolbar.onNext = [this] { confirmSavePatternEdits ([this] { presetBrowser.loadAdjacentPreset (1); }); };

    header.onMenu = [this] { infoModal.openInfoModal (InfoPage::firstTab); };
    header.onUpdateBadge = [this] { onHeaderUpdateBadge(); };

    presetBrowser.onClose = [this] { onBrowserClosed(); };
    presetBrowser.onPresetStateChanged = [this] { onBrowserPresetLoaded(); };
    presetBrowser.onPatternLibraryChanged = [this] { onBrowserLibraryChanged(); };

    auto& selector = patternController.getSelector();
    selector.onWireDragStart = [this] (juce::Point<float> start) { beginDragWire (start, selectorWire); };
    block.onWireDragStart = [this] (juce::Point<float> start) { beginDragWire (start, sequencerWire); };
    selector.onWireTargetChanged = [this] (std::optional<juce::Point<float>> anchor) { onSelectorWireTargetChanged (anchor); };
    block.onWireTargetChanged = [this] (std::optional<juce::Point<float>> anchor) { onSequencerWireTargetChanged (anchor); };
}

void EditorComponent::clearCallbacks()
{
    patternController.onEditorShownOrHidden = nullptr;
    patternController.onPatternSaved = nullptr;
    patternController.onOpenLiveRandomizer = nullptr;
    patternController.onPendingEditChanged = nullptr;
    patternController.sequencerController = nullptr;

    sequencerController.onChanged = nullptr;
    auto& block = sequencerController.getBlock();
    block.onOpenLiveRandomizer = nullptr;

    toolbar.onBrowser = nullptr;
    toolbar.onInit = nullptr;
    toolbar.onUndo = nullptr;
    toolbar.onRedo = nullptr;
    toolbar.onPrevious = nullptr;
    toolbar.onNext = nullptr;

    header.onMenu = nullptr;
    header.onUpdateBadge = nullptr;

    presetBrowser.onClose = nullptr;
    presetBrowser.onPresetStateChanged = nullptr;
    presetBrowser.onPatternLibraryChanged = nullptr;

    auto& selector = patternController.getSelector();
    selector.onWireDragStart = nullptr;
    block.onWireDragStart = nullptr;
    selector.onWireTargetChanged = nullptr;
    block.onWireTargetChanged = nullptr;

    modal.onVisibilityChanged = nullptr;
}

//==============================================================================
void EditorComponent::onPatternPanelLayoutChanged()
{
    // A slot closed with Cancel or Escape plays its stored pattern again.
    presetBrowser.requestEditedCheck();
    refreshPresetLabel();
    // isShowing() is also false when a parent is hidden, so no layout is done for an editor out of
    // view.
    if (isShowing())
        resized();
}

void EditorComponent::onPatternPresetRefresh()
{
    presetBrowser.refreshFromProcessorState();
    refreshPresetLabel();
}

// The preset is marked as edited before the label is refreshed, so the label can already show it.
void EditorComponent::onPatternEdited()
{
    presetBrowser.markCurrentPresetEdited();
    presetBrowser.requestEditedCheck();
    refreshPresetLabel();
}

void EditorComponent::onSequencerChanged()
{
    if (isShownInWindow (*this))
        syncActivePatternHighlight();
}

// Closing asks nothing. Opening does, because openBrowser() is passed as the continuation and runs
// only once the edits are settled.
void EditorComponent::onBrowserButton()
{
    if (browserOpen)
    {
        onBrowserClosed();
        return;
    }

    confirmSavePatternEdits ([this] { openBrowser(); });
}

void EditorComponent::onHeaderUpdateBadge()
{
    if (! modal.isVisible())
        infoModal.openInfoModal (InfoPage::update);
}

void EditorComponent::onBrowserClosed()
{
    browserOpen = false;
    presetBrowser.refreshFromProcessorState();
    refreshPresetLabel();
    resized();
}

void EditorComponent::onBrowserPresetLoaded()
{
    refreshPresetLabel();
    patternController.refreshThumbnails();
}

// Leaves the refresh to handleAsyncUpdate(). The flag goes up before the trigger, so the update
// finds it, and several changes in a row can end in a single refresh.
void EditorComponent::onBrowserLibraryChanged()
{
    libraryRefreshPending.store (true);
    triggerAsyncUpdate();
}

void EditorComponent::openBrowser()
{
    // Set before resized(), so a layout that depends on it already sees the browser as open;
    // onBrowserClosed() keeps the same order.
    browserOpen = true;
    presetBrowser.refreshPresetListInBackground();
    refreshPresetLabel();
    resized();
}

void EditorComponent::loadInitPreset()
{
    // Init replaces everything: the history's buttons go off before the load.
    toolbar.setUndoRedoEnabled (false, false);
    // Raised ahead of loadDefaultPreset(), so that the load finds it set.
    presetBrowser.adoptLiveStateAsBaseline = true;
    presetBrowser.loadDefaultPreset();
}

//==============================================================================
bool EditorComponent::settledWithoutAsking (const std::function<void()>& continuation, bool parkedToo)
{
    // A true result tells the caller it has nothing left to do: there is no continuation, it has
    // already run, or another prompt is up. False means the caller must show its own prompt. With
    // the editor closed and an edit parked, parkedToo false runs the continuation straight away,
    // while true leads to the question.
    if (continuation == nullptr)
        return true;

    // An open slot without changes is dropped first, so that it causes no question: the check
    // below passes only when the editor is closed.
    if (patternController.isEditorOpen() && ! patternController.getEditor().isEdited())
        patternController.discardEdits();

    if (! patternController.isEditorOpen() && ! (parkedToo && patternController.hasParkedEdits()))
    {
        continuation();
        return true;
    }

    // A prompt already up keeps the user's attention; this request is dropped.
    return modal.isVisible();
}

// The answer comes later, so the work to do travels as a continuation. It runs after
// discardEdits(), so undo or redo does not start with the discarded edit still pending.
void EditorComponent::confirmDiscardPatternEdits (std::function<void()> continuation)
{
    if (settledWithoutAsking (continuation, false))
        return;

    EmbeddedModal::Options options;
    options.title = patternEditsTitle;
    options.message = discardMessage;
    options.buttons.add ({ "Cancel", cancelAnswer, true, false });
    options.buttons.add ({ "Discard", confirmAnswer, false, true });
    options.defaultResult = cancelAnswer;
    options.cancelResult = cancelAnswer;

    // The editor can be deleted while the prompt is up. The continuations captured a raw this, so
    // a null safe pointer must stop them as well.
    juce::Component::SafePointer<EditorComponent> safe (this);
    modal.show (options, [safe, continuation] (int result, const juce::StringPairArray&)
    {
        if (safe == nullptr || result != confirmAnswer)
            return;
        safe->patternController.discardEdits();
        continuation();
    });
}

void EditorComponent::confirmSavePatternEdits (std::function<void()> continuation)
{
    // A parked edit plays and is saved with the project: a preset load would
    // drop it as surely as an open one.
    if (settledWithoutAsking (continuation, true))
        return;

    EmbeddedModal::Options options;
    options.title = patternEditsTitle;
    options.message = saveMessage;
    options.buttons.add ({ "Cancel", cancelAnswer, false, false });
    options.buttons.add ({ "Discard", discardAnswer, false, true });
    options.buttons.add ({ "Save", confirmAnswer, true, false });
    // Save is the default here, whereas the discard prompt defaults to Cancel; in both, the
    // default answer keeps the user's edit.
    options.defaultResult = confirmAnswer;
    options.cancelResult = cancelAnswer;

    juce::Component::SafePointer<EditorComponent> safe (this);
    modal.show (options, [safe, continuation] (int result, const juce::StringPairArray&)
    {
        if (safe != nullptr)
            safe->answerSavePrompt (result, continuation);
    });
}

// Settles the open and the parked edits before the continuation runs, since that may replace the
// library. Discard drops both kinds and Save stores both. Any other result leaves them in place
// and drops the continuation.
void EditorComponent::answerSavePrompt (int result, const std::function<void()>& continuation)
{
    if (result == discardAnswer)
    {
        patternController.discardEdits();
        patternController.discardParkedEdits();
        continuation();
        return;
    }

    if (result != confirmAnswer)
        return;

    // A preset or project load while the prompt was up replaced the library:
    // the edit is gone, so the user is told and nothing proceeds as if saved.
    if (! patternController.saveEditedPattern())
    {
        showEditNotSaved();
        return;
    }

    // Reached only after the open edit was saved, so a failed save leaves the parked edits
    // untouched.
    patternController.saveParkedEdits();
    continuation();
}

// The button, the default and the cancel result are all 0 and no callback is passed, because
// nothing depends on how the notice is closed.
void EditorComponent::showEditNotSaved()
{
    EmbeddedModal::Options options;
    options.title = editNotSavedTitle;
    options.message = editNotSavedMessage;
    options.buttons.add ({ "OK", 0, true, false });
    options.defaultResult = 0;
    options.cancelResult = 0;
    modal.show (options, nullptr);
}

//==============================================================================
void EditorComponent::undo()
{
    // Without this flush first, undo() could take back an older step than the change the user has
    // just made.
    flushParameterHistory();
    processor.undo();
    refreshAfterUndoOrRedo();
}

void EditorComponent::redo()
{
    flushParameterHistory();
    processor.redo();
    refreshAfterUndoOrRedo();
}

// copyState() is called for its side effect alone; the copy it returns is thrown away.
void EditorComponent::flushParameterHistory()
{
    // The parameter state writes changes into the undo history only when it
    // flushes them, on its own timer: flushed now, a click that was just made
    // is the step that Undo takes back and the buttons show it at once.
    processor.getParameterState().copyState();
}

void EditorComponent::refreshAfterUndoOrRedo()
{
    // A pattern step taken back changes no parameter: nothing else asks.
    presetBrowser.requestEditedCheck();
    refreshPresetLabel();
    // The controller is synced before the highlight, which reads each step's pattern from it.
    sequencerController.syncWithProcessor();
    syncActivePatternHighlight();
    patternController.refreshLiveThumbnails();
    patternController.refreshThumbnails();
    updateUndoRedoEnablement();
}

// Flushes first, because canUndo() would otherwise miss a parameter change still waiting to enter
// the history.
void EditorComponent::updateUndoRedoEnablement()
{
    flushParameterHistory();
    toolbar.setUndoRedoEnabled (processor.canUndo(), processor.canRedo());
}

void EditorComponent::refreshPresetLabel()
{
    toolbar.setPresetInfo (presetBrowser.getCurrentSourceName(), presetBrowser.getCurrentPresetDisplayName());
}

// The full resync that handleAsyncUpdate() runs after a change of non-parameter state. It updates
// the step badges outright, without the key comparison that refreshDisplays() makes.
void EditorComponent::refreshAll()
{
    patternController.refreshLiveThumbnails();
    patternController.refreshThumbnails();
    sequencerController.refreshSteps();
    sequencerController.syncWithProcessor();
    syncSequencerMode();
    syncActivePatternHighlight();
    patternController.getSelector().updateStepBadges();
    presetBrowser.syncToProcessorPreset();
    presetBrowser.refreshFromProcessorState();
    refreshPresetLabel();
    globalBlock.updateValueLabels();
}

//==============================================================================
float EditorComponent::parameterValue (const char* id, float fallback) const
{
    // getValue() gives the normalised value from 0 to 1, not the parameter's own units, so callers
    // turn it into a slot with slotOf(). An id the state does not hold gives the fallback.
    const auto* parameter = processor.getParameterState().getParameter (id);
    return parameter != nullptr ? parameter->getValue() : fallback;
}

// The switch is normalised to the range 0 to 1, so 0.5 separates off from on. A missing parameter
// reads as off.
bool EditorComponent::isSequencerOn() const
{
    return parameterValue (ParameterIds::stepSequencerEnabled, 0.0f) > 0.5f;
}

// Picks the slot the grid shows as selected and marks the slots that steps use. With the sequencer
// on and playing, current step 3 wins over selected step 5; once stopped, step 5 decides. With no
// valid step, pattern stays -1 and the selection is left as it was.
void EditorComponent::syncActivePatternHighlight()
{
    if (processor.getParameterState().getParameter (ParameterIds::stepSequencerEnabled) == nullptr)
        return;

    auto& selector = patternController.getSelector();
    const auto sequencerOn = isSequencerOn();
    auto pattern = -1;

    if (sequencerOn)
    {
        const auto current = processor.getCurrentStep();
        const auto selected = sequencerController.getBlock().getSelectedStep();
        auto step = -1;
        if (processor.isPlaybackActive() && juce::isPositiveAndBelow (current, numSteps))
            step = current;
        else if (juce::isPositiveAndBelow (selected, numSteps))
            step = selected;
        if (step >= 0)
            pattern = sequencerController.getStepPatternIndex (step);
    }
    else if (processor.getParameterState().getParameter (ParameterIds::activePattern) != nullptr)
    {
        pattern = slotOf (parameterValue (ParameterIds::activePattern, 0.0f));
    }

    if (pattern >= 0)
        selector.setSelectedIndex (juce::jmin (pattern, numSlots - 1));

    // Starts all false, so with the sequencer off the last loop removes the old marks. Steps that
    // share a slot mark it once: patterns 0, 0 and 4 set entries 0 and 4.
    std::array<bool, numSlots> used {};
    if (sequencerOn)
        for (int step = 0; step < numSteps; ++step)
            used[(size_t) sequencerController.getStepPatternIndex (step)] = true;

    for (int slot = 0; slot < numSlots; ++slot)
        if (auto* thumbnail = selector.getThumbnail (slot))
            thumbnail->setUsedByStep (used[(size_t) slot]);
}

void EditorComponent::syncSequencerMode()
{
    const auto on = isSequencerOn();
    auto& selector = patternController.getSelector();
    selector.setSequencerMode (on);
    // Steps can be dropped on the grid only while the sequencer is on; turning
    // that off clears the hover a step drag left.
    selector.setStepDropsEnabled (on);
    selector.setAnchorsVisible (on);
}

// Stores the key along with the badges it updates, so the next unforced refreshDisplays() does not
// repeat that work unless something has changed.
void EditorComponent::syncPatternGrid()
{
    syncSequencerMode();
    syncActivePatternHighlight();
    sequencerStateKey = computeSequencerStateKey();
    patternController.getSelector().updateStepBadges();
}

// Runs with each refreshDisplays(), so it returns early unless the bypass state has flipped since
// the last call.
void EditorComponent::syncBypassScrim()
{
    const auto bypassed = BypassScrim::shouldShow (processor.getParameterState());
    if (bypassScrim.isVisible() == bypassed)
        return;

    bypassScrim.setVisible (bypassed);
    if (! bypassed)
        return;

    // The stacking is built from the bottom up: the scrim covers the editor, the bypass block
    // stays reachable above it, and a visible modal and hover panel go on top. Passing false
    // leaves the keyboard focus where it is.
    bypassScrim.toFront (false);
    bypassBlock.toFront (false);
    if (modal.isVisible())
        modal.toFront (false);
    if (hoverPanel.isVisible())
        hoverPanel.toFront (false);
}

void EditorComponent::onModalVisibilityChanged (bool visible)
{
    hoverController.setSuppressed (visible);
}

//==============================================================================
juce::Point<float> EditorComponent::toEditorPoint (juce::Point<float> screenPoint) const
{
    return DragWireOverlay::pointerIn (*this, screenPoint);
}

// Starts the wire and its pointer at the same point and opens only the opposite side for dropping:
// a wire from the selector can land on the sequencer block, and one from the block on the
// selector.
void EditorComponent::beginDragWire (juce::Point<float> screenStart, int source)
{
    const auto start = toEditorPoint (screenStart);
    dragWireSource = source;
    dragWire.beginWire (start);
    dragWire.updatePointer (start);
    dragWire.toFront (false);

    auto& selector = patternController.getSelector();
    auto& block = sequencerController.getBlock();
    if (source == selectorWire)
    {
        block.setDropTargetActive (true);
        selector.setDropTargetActive (false);
    }
    else if (source == sequencerWire)
    {
        selector.setDropTargetActive (true);
        block.setDropTargetActive (false);
    }
}

// A report from the side the wire started on is ignored, so a selector target counts only for a
// wire from the sequencer. onSequencerWireTargetChanged() mirrors this.
void EditorComponent::onSelectorWireTargetChanged (std::optional<juce::Point<float>> anchor)
{
    if (dragWireSource == sequencerWire)
        updateDragWire (anchor);
}

void EditorComponent::onSequencerWireTargetChanged (std::optional<juce::Point<float>> anchor)
{
    if (dragWireSource == selectorWire)
        updateDragWire (anchor);
}

// An anchor becomes the wire's target after conversion from screen to editor coordinates. Without
// one, a wire that has a target point is snapped to it and any other is left alone.
void EditorComponent::updateDragWire (std::optional<juce::Point<float>> screenAnchor)
{
    if (! dragWire.isActive())
        return;

    if (screenAnchor.has_value())
    {
        // The wire ignores a target it already has.
        dragWire.setTarget (toEditorPoint (*screenAnchor));
    }
    else if (dragWire.hasTargetPoint())
    {
        dragWire.snapToTarget();
    }
}

// Called from refreshDisplays(), which the active editor's tick keeps running while the wire is
// active, so the wire follows the mouse even when nothing plays.
void EditorComponent::updateDragWirePointer()
{
    if (! dragWire.isActive())
        return;

    // The main mouse source's screen position is already in logical pixels:
    // converting it once places the wire right at every desktop scale.
    const auto screen = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();
    dragWire.updatePointer (toEditorPoint (screen));
}

void EditorComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&)
{
    // Reset first, so a target report that comes in while the drag winds down matches neither
    // side. Both drop targets are then closed, whichever one was open.
    dragWireSource = noWire;
    patternController.getSelector().setDropTargetActive (false);
    sequencerController.getBlock().setDropTargetActive (false);

    if (dragWire.isActive())
    {
        if (dragWire.hasTargetPoint())
            dragWire.snapToTarget();
        dragWire.endWire();
    }
}

//==============================================================================
void EditorComponent::showPatternLiveRandomizer()
{
    if (modal.isVisible() || ! patternController.isEditorOpen())
        return;

    auto& laneEditor = patternController.getEditor();
    const auto pending = laneEditor.getPendingEdit();

    EmbeddedModal::Options options;
    options.title = "Pattern Live Randomizer";
    options.contentHeight = LiveRandomPanel::panelHeight;
    // The values are captured as copies, because the factory may run after this method's locals
    // are gone. The panel therefore starts from the edit as it was on opening, and its changes
    // come back through applyPatternLiveRandom().
    options.contentFactory = [this, config = pending.liveRandom, lane = laneEditor.getSelectedLane(),
                              steps = pending.length, slot = laneEditor.getSlotIndex(), locked = pending.locked]
    {
        return std::make_unique<LiveRandomPanel> (config, lane, steps, slot,
                                                  [this] (const LiveRandomConfig& changed) { applyPatternLiveRandom (changed); },
                                                  locked);
    };
    options.buttons.add ({ "Done", 1, true, false });
    options.defaultResult = 1;
    options.cancelResult = 1;
    modal.show (options, nullptr);
}

// Checks again that the editor is open, since it may have closed after the panel was set up; the
// change is then dropped.
void EditorComponent::applyPatternLiveRandom (const LiveRandomConfig& config)
{
    if (patternController.isEditorOpen())
        patternController.getEditor().setLiveRandomConfig (config);
}

// Needs no open slot. The panel is given the processor itself, so no apply callback is passed as
// for the pattern panel.
void EditorComponent::showSequencerLiveRandomizer()
{
    if (modal.isVisible())
        return;

    EmbeddedModal::Options options;
    options.title = "Sequencer Live Randomizer";
    options.contentHeight = 52;
    options.contentFactory = [this] { return std::make_unique<SequencerShufflePanel> (processor); };
    options.buttons.add ({ "Done", 1, true, false });
    options.defaultResult = 1;
    options.cancelResult = 1;
    modal.show (options, nullptr);
}

//==============================================================================
void EditorComponent::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    // The index is checked against the table's size before the lookup. A parameter not flagged in
    // presetParameterAt leaves the preset's edited mark alone but still refreshes the displays
    // below.
    if (index >= 0 && index < (int) presetParameterAt.size() && presetParameterAt[(size_t) index])
    {
        presetBrowser.markCurrentPresetEdited();
        editedCheckPending.store (true);
    }
    // A host may change parameters from the audio thread, so the display work is left to a flag.
    // It is stored before the trigger, so that the update finds it set.
    parameterChangedPending.store (true);
    triggerAsyncUpdate();
}

void EditorComponent::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // Other details, such as a latency change, arrive through the same callback and need no
    // refresh here.
    if (! details.nonParameterStateChanged)
        return;
    stateChangedPending.store (true);
    triggerAsyncUpdate();
}

// The undo manager is recognised by its address; any other broadcaster is taken as a theme change.
void EditorComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &processor.getUndoManager())
        onUndoHistoryChanged();
    else
        applyThemeChange();
}

void EditorComponent::onUndoHistoryChanged()
{
    // A step added, undone or redone, whoever made it (a saved pattern edit
    // notifies nothing else): the buttons show what the history now holds,
    // and the thumbnails the library that a pattern step changed.
    updateUndoRedoEnablement();
    patternController.refreshThumbnails();
}

void EditorComponent::applyThemeChange()
{
    // The look and feel takes the new theme before sendLookAndFeelChange(), so components that
    // read their colours from it when told of the change do not pick up the old ones.
    lookAndFeel.applyTheme();
    globalBlock.applyThemeColours();
    modal.applyColours();
    toolbar.applyThemeColours();
    presetBrowser.applyThemeColours();
    sendLookAndFeelChange();
    hoverPanel.repaint();
    repaint();
}
