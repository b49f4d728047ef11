/*
 * Connects the pattern thumbnails and the pattern editor to the processor, which holds the library
 * and the edits not yet saved. Opening a slot loads its pending edit or else its library pattern;
 * each change goes back to the processor as a pending edit; saving commits it, discarding drops
 * it. An edit still pending on a slot that is not open counts as parked and can be saved or
 * discarded together with the others. editedSlot and libraryRevision tie the editor to the slot
 * and library state it was opened on.
 */
#include "UI/Pattern/PatternController.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Chain/SequencerController.h"

#include <algorithm>

namespace
{
    constexpr float laneTolerance = 0.0001f;
    constexpr int numSteps = 8;

    bool isSlot (int slot) noexcept { return slot >= 0 && slot < PatternSelector::numSlots; }
    bool isStep (int step) noexcept { return step >= 0 && step < numSteps; }

    // Bars until a new variation for an interval of n bars: one starts in every
    // bar whose index is a multiple of n, and "0" shows in the last 3 % before it.
    int barsUntilVariation (int n, int bar, float phase)
    {
        // A negative bar index has no place in the cycle, so the full interval is shown.
        if (bar < 0)
            return n;
        // With n = 4, bar 3 at phase 0.98 gives 0, since bar 4 starts a variation; at phase 0.5 it
        // gives 1 below. Bar 5 gives 3. n must be at least 1, which the caller's clamp ensures.
        if (phase > 0.97f && (bar + 1) % n == 0)
            return 0;
        return n - bar % n;
    }
}

PatternController::PatternController (TrellumAudioProcessor& p) : processor (&p), selector (p)
{
    selector.onPatternClicked = [this] (int slot) { selectActivePattern (slot); };
    selector.onPatternDoubleClicked = [this] (int slot) { openEditor (slot); };
    selector.onStepDropped = [this] (int pattern, int step) { assignPatternToDroppedStep (pattern, step); };

    editor.onSave = [this] { saveEditedPattern(); };
    editor.onDiscard = [this] { discardEdits(); };
    editor.onPendingEditChanged = [this] (const VolumePattern& pattern) { applyPendingEdit (pattern); };
    // The argument is ignored; the slot comes from editedSlot.
    editor.getBarsUntilLiveRandom = [this] (int) { return getBarsUntilLiveRandom(); };
    editor.onOpenLiveRandomizer = [this] { fire (onOpenLiveRandomizer); };
    editor.setVisible (false);
}

void PatternController::fire (const std::function<void()>& callback)
{
    // Calling an empty std::function would throw.
    if (callback)
        callback();
}

bool PatternController::isOpenSlot() const noexcept
{
    return isSlot (editedSlot);
}

bool PatternController::isSequencerEnabled() const
{
    // A missing parameter counts as the sequencer being off.
    const auto* parameter = processor->getParameterState().getParameter (ParameterIds::stepSequencerEnabled);
    return parameter != nullptr && parameter->getValue() > 0.5f;
}

//==============================================================================
void PatternController::selectActivePattern (int slot)
{
    // While the sequencer is enabled, a click leaves the active pattern alone.
    if (! isSlot (slot) || isSequencerEnabled())
        return;

    auto* active = processor->getParameterState().getParameter (ParameterIds::activePattern);
    if (active == nullptr)
        return;

    // Opened before the parameter changes, so the change lands in its own undo step.
    processor->beginUndoTransaction ("Active Pattern");
    // The host takes a value from 0 to 1: slot 0 becomes 0 and the last slot 1.
    active->setValueNotifyingHost ((float) slot / (float) (PatternSelector::numSlots - 1));
    refreshThumbnailFlags (slot);
}

void PatternController::assignPatternToDroppedStep (int pattern, int step)
{
    if (! isSlot (pattern) || ! isStep (step) || sequencerController == nullptr || ! isSequencerEnabled())
        return;

    // A drop on a selected step applies to the whole selection, a drop elsewhere to that step
    // alone. With steps 1, 2 and 3 selected, dropping on 2 assigns all three, dropping on 6 only
    // 6.
    auto targets = sequencerController->getBlock().getSelectedSteps();
    if (std::find (targets.begin(), targets.end(), step) == targets.end())
        targets = { step };

    sequencerController->assignPatternToSteps (pattern, targets);
    selector.setSelectedIndex (pattern);
}

//==============================================================================
void PatternController::showEditedFlags (int slot, const VolumePattern& pattern, const VolumePattern& saved)
{
    auto* thumbnail = selector.getThumbnail (slot);
    if (thumbnail == nullptr)
        return;
    const auto lanes = diffPatternLanes (pattern, saved, laneTolerance);
    thumbnail->setEdited (PatternSelector::isSlotEdited (pattern, saved, lanes));
    thumbnail->setLaneEdits (lanes);
}

void PatternController::refreshThumbnails()
{
    for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
        refreshThumbnailFlags (slot);
}

void PatternController::refreshThumbnailFlags (int slot)
{
    if (! isSlot (slot))
        return;

    // Undo, redo and loads change the library whether or not the transport
    // plays: the picture follows it, unless the slot's live-random output plays.
    if (processor->isPlaybackActive() && processor->isSlotLiveRandomActive (slot))
        selector.refreshThumbnailMarks (slot);
    else
        selector.refreshThumbnailFromLibrary (slot);
}

void PatternController::refreshLiveThumbnails()
{
    // Without playback every slot goes back to its library picture, which also clears the last
    // live pattern shown.
    if (! processor->isPlaybackActive())
    {
        for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
            selector.refreshThumbnailFromLibrary (slot);
        return;
    }

    for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
        if (processor->isSlotLiveRandomActive (slot))
            selector.showLivePattern (slot, processor->getLivePattern (slot));
}

int PatternController::getBarsUntilLiveRandom() const
{
    // With no slot open the interval is one bar. The clamp keeps a stored 0 from reaching the
    // modulus in barsUntilVariation.
    auto n = 1;
    if (isOpenSlot())
        n = juce::jlimit (1, 64, processor->getLivePattern (editedSlot).liveRandom.intervalBars);
    return barsUntilVariation (n, processor->getBarIndex(), processor->getBarPhase());
}

//==============================================================================
void PatternController::openEditor (int slot)
{
    if (! isSlot (slot))
        return;

    VolumePattern working, saved;
    processor->getPatternLibrary().getPatternWithSaved (slot, working, saved);
    const auto& factory = processor->getPatternLibrary().getFactoryPattern (slot);

    // An edit left pending when the slot was last closed is picked up again in place of the
    // library's pattern.
    const bool pending = processor->hasPendingEdit (slot);
    const auto pattern = pending ? processor->getPendingEdit (slot) : working;

    editor.setSlotIndex (slot);
    editor.loadPattern (pattern);
    // The editor was loaded with the pending edit, so the library's pattern has to be given to it
    // separately as the baseline.
    if (pending)
        editor.setBaselinePattern (working);
    editor.setFactoryPattern (factory);
    editor.setPanAvailable (processor->getTotalNumOutputChannels() > 1);

    editedSlot = slot;
    // Remembered so that applyPendingEdit and saveEditedPattern can tell when the library was
    // replaced under the open editor.
    libraryRevision = processor->getLibraryRevision();
    editorOpen = true;

    processor->applyPatternEdit (slot, pattern);
    showEditedFlags (slot, pattern, saved);
    refreshEditorLive (false);
    editor.setVisible (true);
    fire (onEditorShownOrHidden);
}

void PatternController::applyPendingEdit (const VolumePattern& pattern)
{
    // An edit made against a replaced library is dropped, so it can't land on a pattern it was not
    // made from.
    if (! isOpenSlot() || processor->getLibraryRevision() != libraryRevision)
        return;

    processor->applyPatternEdit (editedSlot, pattern);
    if (auto* thumbnail = selector.getThumbnail (editedSlot))
        thumbnail->setPattern (pattern);
    // This copy outlives the editor: openEditor finds it again, and saveParkedEdits can commit it.
    processor->setPendingEdit (editedSlot, pattern);
    refreshEditorLive (true);
    fire (onPendingEditChanged);
}

bool PatternController::saveEditedPattern()
{
    // Nothing to save counts as success; false is kept for a library that changed in the meantime.
    if (! isOpenSlot())
        return true;

    // A preset or state load replaced the library since the slot was opened.
    if (processor->getLibraryRevision() != libraryRevision)
    {
        closeEditor();
        return false;
    }

    // Must come before closeEditor, which reverts the slot and forgets which one was open.
    commitPendingEdit (editedSlot, editor.getPendingEdit());
    fire (onPatternSaved);
    closeEditor();
    return true;
}

void PatternController::discardEdits()
{
    if (! isOpenSlot())
        return;

    const auto slot = editedSlot;
    processor->revertPatternSlot (slot);
    // Cleared before closing, because a pending edit that remained would turn into a parked one as
    // soon as editedSlot is reset.
    processor->clearPendingEdit (slot);
    processor->syncPlayersFromParameters();
    refreshThumbnailFlags (slot);
    closeEditor();
}

void PatternController::commitPendingEdit (int slot, const VolumePattern& after)
{
    // A copy, so it still holds the earlier pattern while pushPatternEdit changes the slot.
    const auto before = processor->getPatternLibrary().getPattern (slot);

    // An edit that ends where it began is reverted and leaves no entry in the undo history.
    if (before.isEquivalentTo (after))
        processor->revertPatternSlot (slot);
    else
        processor->pushPatternEdit (slot, before, after); // opens the "Edit Pattern" transaction

    processor->clearPendingEdit (slot);
    refreshThumbnailFlags (slot);
}

bool PatternController::isParked (int slot) const
{
    // The open slot's edit is not parked; it belongs to saveEditedPattern and discardEdits.
    return slot != editedSlot && processor->hasPendingEdit (slot);
}

bool PatternController::hasParkedEdits() const
{
    for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
        if (isParked (slot))
            return true;
    return false;
}

void PatternController::saveParkedEdits()
{
    auto saved = false;
    for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
    {
        VolumePattern after;
        // copyPendingEdit both tests for an edit and fetches it; the open slot is passed over.
        if (slot == editedSlot || ! processor->copyPendingEdit (slot, after))
            continue;

        commitPendingEdit (slot, after);
        saved = true;
    }

    // Fired once after the loop, however many slots were saved, and not at all when there were
    // none.
    if (saved)
        fire (onPatternSaved);
}

void PatternController::discardParkedEdits()
{
    auto discarded = false;
    for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
    {
        if (! isParked (slot))
            continue;
        processor->revertPatternSlot (slot);
        processor->clearPendingEdit (slot);
        refreshThumbnailFlags (slot);
        discarded = true;
    }

    // The players are synced once, after the last slot has been reverted.
    if (discarded)
        processor->syncPlayersFromParameters();
}

void PatternController::closeEditor()
{
    // Has to run while editedSlot still names the slot. The pending edit is not cleared here, so
    // closing without saving or discarding leaves it parked.
    if (isOpenSlot())
        processor->revertPatternSlot (editedSlot);

    editedSlot = -1;
    editor.setPlayheadPosition (-1.0f);
    editor.clearLiveView();
    editorOpen = false;
    editor.setVisible (false);
    // Comes last, so the callback finds the editor already hidden and no slot open.
    fire (onEditorShownOrHidden);
}

void PatternController::refreshEditorLive (bool keepSelectedLane)
{
    if (! isOpenSlot())
        return;

    // The live view needs both playback and live-random output on this slot; otherwise the editor
    // goes back to the pattern being edited.
    if (processor->isPlaybackActive() && processor->isSlotLiveRandomActive (editedSlot))
        editor.showLivePattern (processor->getLivePattern (editedSlot), keepSelectedLane);
    else
        editor.clearLiveView();
}
