// Step hand-over: which slot each of the eight step players plays, how changes
// reach them from either thread without cutting the step being heard, the step
// locks, the live shuffle, and the editor's view of what a player plays now.

#include "Processor/TrellumAudioProcessor.h"

#include "Processor/Parameters.h"
#include "Processor/SequencerSettingsAction.h"

#include <cmath>

namespace
{
    // Bounds each step loop here as well as the lock mask, in which bit n stands for step n.
    constexpr int numSteps = ParameterIds::numStepPatterns;

    bool isSlot (int slot) noexcept { return slot >= 0 && slot < PatternLibrary::numSlots; }
}

// ---- Message thread: what a slot plays

const LaneSnapshot& TrellumAudioProcessor::resolveSlotSnapshot (int slot) const
{
    // An out-of-range slot must not index the mailboxes, so it goes straight to the library.
    if (! isSlot (slot))
        return library.getSnapshot (slot);

    const auto& preview = pendingEditMailboxes[(size_t) slot];
    if (preview.previewActive.load (std::memory_order_acquire))
        return preview.mailbox.latest();

    // Live random may be active with nothing published to read; the library pattern then stands
    // in.
    const LaneSnapshot* published = nullptr;
    if (slotBank.isLiveRandomActive (slot) && slotBank.getPublishedSnapshot (slot, published) && published != nullptr)
        return *published;

    return library.getSnapshot (slot);
}

// Hands the pattern over first and records the slot second, so getStepSlot names a slot whose
// pattern the player has been given. Unlike tryPushSnapshot it reports no failure to the caller.
void TrellumAudioProcessor::pushStepPattern (int step, int slot, const LaneSnapshot& snapshot)
{
    if (step < 0 || step >= numSteps)
        return;
    sequencer.assignSnapshot (step, snapshot);
    stepSlots[(size_t) step].store (slot, std::memory_order_release);
}

// Asks the parameter object first and falls back to the cached atomic only when the lookup fails.
// With neither available the sequencer counts as off.
bool TrellumAudioProcessor::isSequencerOnFromParameter() const
{
    if (auto* parameter = parameters.getParameter (ParameterIds::stepSequencerEnabled))
        return parameter->getValue() > 0.5f;
    return raw.stepSequencerEnabled != nullptr && raw.stepSequencerEnabled->load() > 0.5f;
}

// Brings the players in line with the parameters. With the sequencer on, each player gets its own
// step's slot; with it off, player 0 plays the active pattern instead, which is why the loop then
// starts at step 1. resyncSteps does the same work from the audio thread.
void TrellumAudioProcessor::applyStepPatterns (bool sequencerOn)
{
    const bool playing = hostPlaying.load (std::memory_order_acquire);
    const int heard = currentStep.load (std::memory_order_acquire);

    for (int step = sequencerOn ? 0 : 1; step < numSteps; ++step)
    {
        auto* parameter = parameters.getParameter (ParameterIds::stepPattern[step]);
        if (parameter == nullptr)
            continue;
        const auto slot = Parameters::slotIndexFromParameter (parameter->getValue());
        // Replacing the pattern of the step being heard would cut into it, so its slot is parked
        // for flushPendingSteps or applyDeferredStep. The slot is stored before the flag: a thread
        // that sees the flag also sees the slot.
        if (sequencerOn && playing && step == heard)
        {
            pendingStepSlots[(size_t) step].store (slot, std::memory_order_release);
            pendingStepsFlag.store (true, std::memory_order_release);
        }
        else
        {
            // Drops an older parked slot, which a later flush would otherwise push over this newer
            // pattern.
            pendingStepSlots[(size_t) step].store (-1, std::memory_order_release);
            pushStepPattern (step, slot, resolveSlotSnapshot (slot));
        }
    }

    if (sequencerOn)
        return;

    // With the sequencer off no step has to wait its turn, so parked changes are dropped,
    // including the one for step 0, which would replace the active pattern.
    for (auto& pending : pendingStepSlots)
        pending.store (-1, std::memory_order_release);
    if (auto* active = parameters.getParameter (ParameterIds::activePattern))
    {
        const auto slot = Parameters::slotIndexFromParameter (active->getValue());
        pushStepPattern (0, slot, resolveSlotSnapshot (slot));
        appliedActiveSlot.store (slot, std::memory_order_release);
    }
}

void TrellumAudioProcessor::applyStepPatternParameters()
{
    applyStepPatterns (isSequencerOnFromParameter());
}

void TrellumAudioProcessor::syncSlotBankFromLibrary()
{
    // A slot whose unsaved edit plays keeps playing that edit.
    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
    {
        if (pendingEditMailboxes[(size_t) slot].previewActive.load (std::memory_order_acquire))
        {
            VolumePattern edit;
            // If the edit can't be copied, the slot falls through to the library pattern below and
            // is not left stale.
            if (copyPendingEdit (slot, edit))
            {
                slotBank.replacePattern (slot, std::move (edit));
                continue;
            }
        }
        slotBank.replacePattern (slot, library.getSharedPattern (slot));
    }
}

void TrellumAudioProcessor::randomizeStepPatterns()
{
    // Wrap the millisecond counter through 64 bits: a plain cast of a large
    // double is undefined and would freeze the seed after about 25 days.
    // Two shuffles within one millisecond (a fast offline render) would draw
    // the same patterns: each takes a seed after the one before.
    auto ms = (juce::int64) juce::Time::getMillisecondCounterHiRes();
    if (ms <= lastShuffleSeedMs)
        ms = lastShuffleSeedMs + 1;
    lastShuffleSeedMs = ms;
    // Keeps the low 32 bits and reads them as a signed number: 3,000,000,000 ms becomes
    // -1,294,967,296.
    randomizeStepPatternsWithSeed ((juce::int64) (juce::int32) (juce::uint32) (juce::uint64) ms);
}

// Gives each unlocked step a new slot with a chance of three in four. The same seed, locks and
// starting slots give the same result, because the draws come from one 48-bit linear congruential
// sequence that runs on from step to step.
void TrellumAudioProcessor::randomizeStepPatternsWithSeed (juce::int64 seedState)
{
    constexpr juce::uint64 multiplier = 25214903917ull;
    constexpr juce::uint64 mask48 = (1ull << 48) - 1;
    auto state = (juce::uint64) seedState;
    const auto locked = sequencerLockedSteps.load (std::memory_order_acquire);

    for (int step = 0; step < numSteps; ++step)
    {
        // Skipped before the generator advances, so locking a step also changes what the later
        // steps draw from the same seed.
        if ((locked >> step) & 1)
            continue;
        auto* parameter = parameters.getParameter (ParameterIds::stepPattern[step]);
        if (parameter == nullptr)
            continue;

        const auto current = parameter->getValue();
        auto slot = Parameters::slotIndexFromParameter (current);

        state = (state * multiplier + 11u) & mask48;
        // Takes the top 32 of the 48 state bits as a fraction. The largest values round up to 1.0
        // as a float, and the limit keeps the result below one.
        const auto u = juce::jmin ((float) ((state >> 16) & 0xffffffffull) * (1.0f / 4294967296.0f), 0.9999999f);
        if (u < 0.75f)
        {
            state = (state * multiplier + 11u) & mask48;
            // Shifting a 48-bit state by 43 leaves its top five bits, a slot from 0 to 31; a state
            // of 2^47 gives slot 16.
            slot = (int) (state >> 43);
        }

        const auto value = Parameters::normalisedFromSlot (slot);
        // A step that keeps its slot, or draws the same one again, sends the host no change.
        if (std::abs (current - value) > 1.0e-5f)
            parameter->setValueNotifyingHost (value);
    }
}

void TrellumAudioProcessor::setLockedStep (int step, bool locked)
{
    if (step < 0 || step >= numSteps)
        return;
    const auto bit = 1 << step;
    const auto mask = sequencerLockedSteps.load (std::memory_order_acquire);
    // With mask 5 (steps 0 and 2), locking step 1 gives 7 and unlocking step 0 gives 4. An
    // unchanged mask returns below without marking the project as changed.
    const auto changed = locked ? (mask | bit) : (mask & ~bit);
    if (changed == mask)
        return;
    sequencerLockedSteps.store (changed, std::memory_order_release);
    notifyHostOfStateChange();
}

bool TrellumAudioProcessor::isStepLocked (int step) const noexcept
{
    return step >= 0 && step < numSteps && ((sequencerLockedSteps.load (std::memory_order_acquire) >> step) & 1) != 0;
}

// Takes effect directly and leaves no undo step; performSequencerSettingsChange is the route that
// can be undone.
void TrellumAudioProcessor::clearLockedSteps()
{
    setLockedStepMask (0);
}

void TrellumAudioProcessor::setLockedStepMask (int mask)
{
    // Bits beyond the last step are cut off, so with eight steps -1 becomes 255 and 256 becomes 0.
    // The exchange returns the old mask, so the host hears only of a real change.
    const auto masked = mask & ((1 << numSteps) - 1);
    if (sequencerLockedSteps.exchange (masked, std::memory_order_acq_rel) != masked)
        notifyHostOfStateChange();
}

void TrellumAudioProcessor::setShuffleBars (int bars)
{
    const auto clamped = juce::jlimit (1, 8, bars);
    if (sequencerShuffleBars.exchange (clamped, std::memory_order_acq_rel) != clamped)
        notifyHostOfStateChange();
}

// Limits the new values just as the setters do, so the action holds exactly what will be stored.
// The undo manager takes ownership of the action and runs its perform at once, which is what
// applies the change.
void TrellumAudioProcessor::performSequencerSettingsChange (int shuffleBars, int lockedMask)
{
    const SequencerSettingsAction::Settings before { getShuffleBars(), getLockedStepMask() };
    const SequencerSettingsAction::Settings after { juce::jlimit (1, 8, shuffleBars), lockedMask & ((1 << numSteps) - 1) };
    undoManager.perform (new SequencerSettingsAction (*this, before, after));
}

void TrellumAudioProcessor::notifyHostOfStateChange()
{
    // Locks and the shuffle interval are no host parameters: without this the
    // host would not know the project has something new to save.
    updateHostDisplay (ChangeDetails().withNonParameterStateChanged (true));
}

int TrellumAudioProcessor::getShuffleBars() const noexcept
{
    return juce::jlimit (1, 8, sequencerShuffleBars.load (std::memory_order_acquire));
}

// Gives -1 for a step out of range, and also for a step that has had no pattern pushed yet.
int TrellumAudioProcessor::getStepSlot (int step) const noexcept
{
    return step >= 0 && step < numSteps ? stepSlots[(size_t) step].load (std::memory_order_acquire) : -1;
}

// Works out which cell the rendering player is in and reads that cell from each lane. When no
// player renders or its timing is unusable, only the mix is filled in and the other fields keep
// their defaults.
SignalChainSnapshot TrellumAudioProcessor::getSignalChainSnapshot() const
{
    SignalChainSnapshot result;
    result.mix = Parameters::readUnitFloat (raw.globalVolume, 1.0f);

    const auto player = renderStep.load (std::memory_order_acquire);
    // Written as a negated comparison so that a NaN sample rate is turned away too.
    if (player < 0 || player >= numSteps || ! (sequencer.getSampleRate() > 0.0))
        return result;

    // A copy taken while holding the mailbox's writer flag: no writer can fill
    // the buffer while it is read, whatever the audio thread commits meanwhile.
    const auto snapshot = sequencer.getPlayer (player).mailbox.copyCurrent();
    const auto phase = sequencer.getPhase (player);
    const auto cycleLength = sequencer.getCycleLength (player);

    if (snapshot.stepCount < 1 || ! std::isfinite (phase) || ! std::isfinite (cycleLength) || cycleLength <= 0.0f)
        return result;

    const int cells = juce::jmin ((int) snapshot.stepCount, LaneSnapshot::maxSteps);
    // With 16 cells a phase of 0.5 gives cell 8. A phase of 1.0 is held at 0.9999 and gives cell
    // 15, not 16, which would lie past the end.
    const auto cell = juce::jlimit (0, cells - 1, (int) ((float) cells * juce::jlimit (0.0f, 0.9999f, phase)));
    // The position in this array is the lane index used for result.values, so the order must match
    // the lane numbering and there must be an entry for each lane up to PatternLanes::count.
    const float* lanes[] = { snapshot.gate, snapshot.width, snapshot.pan, snapshot.pitch, snapshot.time, snapshot.grain };

    result.cellIndex = cell;
    result.stepCount = cells;
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        result.values[lane] = lanes[lane][cell];
    return result;
}

// ---- Audio thread

int TrellumAudioProcessor::slotFromRaw (const std::atomic<float>* rawValue) const noexcept
{
    return Parameters::readSlot (rawValue);
}

// Reports false when the player can't take the snapshot now, and leaves the recorded slot as it
// was so the caller can try again. A step past the end reports true: there is nothing to push, and
// a retry would never end.
bool TrellumAudioProcessor::tryPushSnapshot (int step, int slot, const LaneSnapshot& snapshot) noexcept
{
    if (step >= numSteps)
        return true;
    if (step < 0 || ! sequencer.tryAssignSnapshot (step, snapshot))
        return false;
    stepSlots[(size_t) step].store (slot, std::memory_order_release);
    return true;
}

bool TrellumAudioProcessor::tryPushStepPattern (int step, int slot) noexcept
{
    // The audio thread reads only buffers it has committed, or the slot bank's
    // published buffer while holding that slot's spin word. Previews and library
    // snapshots are committed afresh: a store, undo or load that finished since
    // the block began must not be missed, or this push would consume the
    // request with the old pattern and leave it playing.
    if (isSlot (slot))
    {
        auto& preview = pendingEditMailboxes[(size_t) slot];
        if (preview.previewActive.load (std::memory_order_acquire))
            return tryPushSnapshot (step, slot, preview.mailbox.acquireLatest());

        if (slotBank.isLiveRandomActive (slot))
        {
            bool pushed = false;
            // The read can succeed while the player refuses the snapshot, so the result returned
            // is that of the push, not of the read.
            if (slotBank.tryReadPublishedSnapshot (slot, [&] (const LaneSnapshot& snapshot)
                                                   { pushed = tryPushSnapshot (step, slot, snapshot); }))
                return pushed;
            // The read failed. If live random is still on, the buffer was only unavailable for now
            // and the caller must retry; if it was switched off in between, the library pattern
            // below is the right one.
            if (slotBank.isLiveRandomActive (slot))
                return false;
        }
    }
    return tryPushSnapshot (step, slot, library.acquireLatestSnapshot (slot));
}

bool TrellumAudioProcessor::pushLiveRandomSteps() noexcept
{
    bool allPushed = true;
    for (int step = 0; step < numSteps; ++step)
    {
        const auto slot = stepSlots[(size_t) step].load (std::memory_order_acquire);
        // The push stands left of the && so that it runs even after an earlier step has failed;
        // the other way round, one failure would skip the rest.
        if (isSlot (slot) && slotBank.isLiveRandomActive (slot))
            allPushed = tryPushStepPattern (step, slot) && allPushed;
    }
    return allPushed;
}

// Pushes each step again, the one being heard included, and stops at the first failure. Steps
// before that point already have their new pattern, so a repeated call simply pushes them once
// more.
bool TrellumAudioProcessor::repushAllSteps() noexcept
{
    // While a slot sync is still owed the slots may not match the library yet, so nothing is
    // pushed and the caller learns that the work is still to do.
    if (deferredSlotSync.load (std::memory_order_acquire) != 0)
        return false;

    for (int step = 0; step < numSteps; ++step)
    {
        if (raw.stepPattern[step] == nullptr)
            continue;
        if (! tryPushStepPattern (step, slotFromRaw (raw.stepPattern[step])))
            return false;
        pendingStepSlots[(size_t) step].store (-1, std::memory_order_release);
    }

    // With the sequencer off player 0 belongs to the active pattern, which here replaces the step
    // 0 pattern the loop has just pushed.
    if (! Parameters::readBool (raw.stepSequencerEnabled, false))
        if (! tryPushStepPattern (0, slotFromRaw (raw.activePattern)))
            return false;

    appliedActiveSlot.store (-1, std::memory_order_release);
    return true;
}

// The audio thread's counterpart of applyStepPatterns: it reads the cached atomics and uses pushes
// that may fail. On false the caller must run the whole call again, because the failed step's
// parked slot has already been cleared and flushPendingSteps would not find it.
bool TrellumAudioProcessor::resyncSteps (bool sequencerOn) noexcept
{
    if (deferredSlotSync.load (std::memory_order_acquire) != 0)
        return false;

    const bool playing = hostPlaying.load (std::memory_order_relaxed);
    const int heard = currentStep.load (std::memory_order_relaxed);

    for (int step = sequencerOn ? 0 : 1; step < numSteps; ++step)
    {
        if (raw.stepPattern[step] == nullptr)
            continue;
        const auto slot = slotFromRaw (raw.stepPattern[step]);
        if (sequencerOn && playing && step == heard)
        {
            pendingStepSlots[(size_t) step].store (slot, std::memory_order_release);
            pendingStepsFlag.store (true, std::memory_order_release);
            continue;
        }
        pendingStepSlots[(size_t) step].store (-1, std::memory_order_release);
        if (! tryPushStepPattern (step, slot))
            return false;
    }

    if (sequencerOn)
        return true;

    for (auto& pending : pendingStepSlots)
        pending.store (-1, std::memory_order_release);
    const auto active = slotFromRaw (raw.activePattern);
    if (! tryPushStepPattern (0, active))
        return false;
    // Recorded only after the push has succeeded, so a failed attempt does not pass for applied.
    appliedActiveSlot.store (active, std::memory_order_release);
    return true;
}

// Delivers parked slots to steps that are no longer being heard. The flag stays up while any step
// still waits, so a later call tries again.
void TrellumAudioProcessor::flushPendingSteps() noexcept
{
    if (! pendingStepsFlag.load (std::memory_order_acquire) || deferredSlotSync.load (std::memory_order_acquire) != 0)
        return;

    const bool seqOn = Parameters::readBool (raw.stepSequencerEnabled, false);
    const bool playing = hostPlaying.load (std::memory_order_relaxed);
    const int heard = currentStep.load (std::memory_order_relaxed);
    bool waiting = false;

    for (int step = 0; step < numSteps; ++step)
    {
        auto slot = pendingStepSlots[(size_t) step].load (std::memory_order_acquire);
        if (slot < 0)
            continue;
        // The step being heard keeps waiting, and so does one whose push failed; both keep their
        // parked slot.
        if ((seqOn && playing && step == heard) || ! tryPushStepPattern (step, slot))
        {
            waiting = true;
            continue;
        }
        // A newer assignment stored meanwhile by the message thread survives.
        if (! pendingStepSlots[(size_t) step].compare_exchange_strong (slot, -1, std::memory_order_acq_rel))
            waiting = true;
    }

    if (! waiting)
        pendingStepsFlag.store (false, std::memory_order_release);
}

// Delivers one step's parked slot without asking whether that step is being heard, so the caller
// has to choose the moment. On success the flag may stay up; the next flush finds nothing parked
// and lowers it.
void TrellumAudioProcessor::applyDeferredStep (int step) noexcept
{
    if (step < 0 || step >= numSteps)
        return;
    auto slot = pendingStepSlots[(size_t) step].load (std::memory_order_acquire);
    if (slot < 0)
        return;
    if (tryPushStepPattern (step, slot))
    {
        // The exchange fails when a newer slot was parked during the push; the flag makes sure
        // that one is delivered as well.
        if (! pendingStepSlots[(size_t) step].compare_exchange_strong (slot, -1, std::memory_order_acq_rel))
            pendingStepsFlag.store (true, std::memory_order_release);
    }
    else
    {
        pendingStepsFlag.store (true, std::memory_order_release);
    }
}
