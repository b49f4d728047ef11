// Pattern edits: the pending-edit previews, saving an edit as an undo step,
// the lock toggle, and the undo suspension that follows construction and loads.

#include "Processor/TrellumAudioProcessor.h"

#include "Patterns/MakeLaneSnapshot.h"
#include "Processor/Parameters.h"
#include "Processor/PatternEditAction.h"

namespace
{
    constexpr int undoClearRounds = 4;
    constexpr const char* editPatternTransaction = "Edit Pattern";

    bool isSlot (int slot) noexcept { return slot >= 0 && slot < PatternLibrary::numSlots; }

    bool messageLoopExists()
    {
        return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
    }
}

//==============================================================================
void TrellumAudioProcessor::applyPatternEdit (int slot, const VolumePattern& pattern)
{
    if (! isSlot (slot))
        return;

    if (slotBank.setPattern (slot, pattern))
        updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));

    auto& preview = pendingEditMailboxes[(size_t) slot];
    preview.mailbox.write (makeLaneSnapshot (pattern));
    preview.previewActive.store (true, std::memory_order_release);

    for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
        if (stepSlots[(size_t) step].load (std::memory_order_acquire) == slot)
            pushStepPattern (step, slot, preview.mailbox.latest());
}

void TrellumAudioProcessor::revertPatternSlot (int slot)
{
    if (! isSlot (slot))
        return;

    pendingEditMailboxes[(size_t) slot].previewActive.store (false, std::memory_order_release);
    slotBank.replacePattern (slot, library.getPattern (slot));
    applyStepPatternParameters();

    // The library's latest snapshot: the message thread is its only writer, so
    // this is the slot's stored pattern even before the audio thread commits it.
    if (auto* active = parameters.getParameter (ParameterIds::activePattern))
        if (Parameters::slotIndexFromParameter (active->getValue()) == slot)
            pushStepPattern (0, slot, library.getSnapshot (slot));
}

void TrellumAudioProcessor::storePattern (int slot, const VolumePattern& pattern)
{
    if (! isSlot (slot))
        return;

    pendingEditMailboxes[(size_t) slot].previewActive.store (false, std::memory_order_release);
    library.setPattern (slot, pattern);
    slotBank.replacePattern (slot, library.getPattern (slot));
    syncPlayersFromParameters();
}

void TrellumAudioProcessor::pushPatternEdit (int slot, const VolumePattern& before, const VolumePattern& after)
{
    if (! isSlot (slot))
        return;

    beginUndoTransaction (editPatternTransaction);
    undoManager.perform (new PatternEditAction (*this, slot, before, after));
}

void TrellumAudioProcessor::setPatternLocked (int slot, bool locked)
{
    if (! isSlot (slot))
        return;

    auto pattern = library.getPattern (slot);
    if (pattern.locked == locked)
        return;

    pattern.locked = locked;
    library.setPattern (slot, pattern);
    slotBank.setPattern (slot, pattern);
    syncPlayersFromParameters();
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

void TrellumAudioProcessor::syncPlayersFromParameters()
{
    const bool sequencerOn = isSequencerOnFromParameter();
    applyStepPatterns (sequencerOn);
    appliedActiveSlot.store (-1, std::memory_order_release);

    if (sequencerOn)
        return;

    if (auto* active = parameters.getParameter (ParameterIds::activePattern))
    {
        const auto slot = Parameters::slotIndexFromParameter (active->getValue());
        pushStepPattern (0, slot, resolveSlotSnapshot (slot));
    }
}

//==============================================================================
void TrellumAudioProcessor::setPendingEdit (int slot, const VolumePattern& pattern)
{
    if (! isSlot (slot))
        return;

    const juce::ScopedLock sl (pendingEditsLock);
    pendingEdits[(size_t) slot] = pattern;
}

void TrellumAudioProcessor::clearPendingEdit (int slot)
{
    if (! isSlot (slot))
        return;

    const juce::ScopedLock sl (pendingEditsLock);
    pendingEdits[(size_t) slot].reset();
}

VolumePattern TrellumAudioProcessor::getPendingEdit (int slot) const
{
    VolumePattern pattern;
    return copyPendingEdit (slot, pattern) ? pattern : VolumePattern {};
}

bool TrellumAudioProcessor::copyPendingEdit (int slot, VolumePattern& pattern) const
{
    if (! isSlot (slot))
        return false;

    const juce::ScopedLock sl (pendingEditsLock);
    const auto& edit = pendingEdits[(size_t) slot];
    if (edit.has_value())
        pattern = *edit;
    return edit.has_value();
}

bool TrellumAudioProcessor::hasPendingEdit (int slot) const
{
    if (! isSlot (slot))
        return false;

    const juce::ScopedLock sl (pendingEditsLock);
    return pendingEdits[(size_t) slot].has_value();
}

juce::ValueTree TrellumAudioProcessor::writePendingEdits() const
{
    juce::ValueTree node;
    const juce::ScopedLock sl (pendingEditsLock);
    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
    {
        const auto& edit = pendingEdits[(size_t) slot];
        if (! edit.has_value())
            continue;
        if (! node.isValid())
            node = juce::ValueTree (StateKeys::pendingPatternEdits);
        auto child = edit->toValueTree();
        child.setProperty (PatternNodeKeys::index, slot, nullptr);
        node.appendChild (child, nullptr);
    }
    return node;
}

void TrellumAudioProcessor::restorePendingEdits (const juce::ValueTree& node)
{
    if (! node.hasType (StateKeys::pendingPatternEdits))
        return;

    // After a restore on a host thread the live-random poll refills the slot
    // bank; it takes these edits from their previews then.
    const bool fillSlotBank = ! messageLoopExists() || juce::MessageManager::getInstance()->isThisTheMessageThread();

    for (const auto& child : node)
    {
        const auto slot = (int) child.getProperty (PatternNodeKeys::index, -1);
        if (! isSlot (slot) || ! child.hasType (PatternNodeKeys::patternType))
            continue;

        auto pattern = VolumePattern::fromValueTree (child);
        if (! pattern.isValid())
            continue;
        pattern.sanitise();

        setPendingEdit (slot, pattern);
        auto& preview = pendingEditMailboxes[(size_t) slot];
        preview.mailbox.write (makeLaneSnapshot (pattern));
        preview.previewActive.store (true, std::memory_order_release);
        if (fillSlotBank)
            slotBank.setPattern (slot, pattern);
    }

    if (! fillSlotBank)
        deferredSlotSync.store (1, std::memory_order_release);
    // The audio thread re-reads every step, previews first, at its next block.
    repushRequest.store (true, std::memory_order_release);
}

//==============================================================================
void TrellumAudioProcessor::beginUndoTransaction (const juce::String& name)
{
    // What came before belongs to the steps before: values still waiting in
    // the parameter state would otherwise open this step.
    ParameterHistorySettler::settle (parameters);
    startFreshHistoryAfterLoad();
    undoManager.beginNewTransaction (name);
}

void TrellumAudioProcessor::startFreshHistoryAfterLoad()
{
    // The first step after a load, named or an attached control's gesture,
    // starts a fresh history: whatever the load and parameter gestures left in
    // it is not the user's to undo.
    const bool wasSuspended = undoClearFlag.exchange (false, std::memory_order_acq_rel);
    if (wasSuspended || undoClearCountdown > 0)
    {
        undoManager.clearUndoHistory();
        undoClearCountdown = 0;
        undoClearRequest.store (false, std::memory_order_release);
        cancelPendingUpdate();
    }
}

void TrellumAudioProcessor::undo()
{
    if (canUndo())
        undoManager.undo();
}

void TrellumAudioProcessor::redo()
{
    if (canRedo())
        undoManager.redo();
}

bool TrellumAudioProcessor::canUndo() const
{
    if (undoClearFlag.load (std::memory_order_acquire) || undoClearCountdown > 0)
        return false;
    return undoManager.canUndo();
}

bool TrellumAudioProcessor::canRedo() const
{
    if (undoClearFlag.load (std::memory_order_acquire) || undoClearCountdown > 0)
        return false;
    return undoManager.canRedo();
}

void TrellumAudioProcessor::suspendUndo()
{
    undoClearFlag.store (true, std::memory_order_release);

    if (! messageLoopExists())
    {
        undoManager.clearUndoHistory();
        return;
    }

    // The undo manager belongs to the message thread: a restore on a host
    // thread leaves the clearing to the asynchronous update.
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        undoManager.clearUndoHistory();
        undoClearCountdown = undoClearRounds;
    }
    else
    {
        undoClearRequest.store (true, std::memory_order_release);
    }

    triggerAsyncUpdate();
}

void TrellumAudioProcessor::cancelUndoSuspension()
{
    undoClearCountdown = 0;
    undoClearRequest.store (false, std::memory_order_release);
    cancelPendingUpdate();
}

void TrellumAudioProcessor::clearUndoHistory()
{
    undoManager.clearUndoHistory();
}

void TrellumAudioProcessor::handleAsyncUpdate()
{
    // Runs once per message-loop round: the parameter changes a load causes
    // reach the undo history over the next few rounds, so it is cleared in each.
    if (undoClearRequest.exchange (false, std::memory_order_acq_rel))
        undoClearCountdown = undoClearRounds;

    if (undoClearCountdown <= 0)
        return;

    undoManager.clearUndoHistory();

    if (undoClearCountdown > 1)
    {
        --undoClearCountdown;
        triggerAsyncUpdate();
    }
    else
    {
        undoClearCountdown = 0;
    }
}
