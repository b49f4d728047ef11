/*
 * Turns the transport position into one of eight steps, and keeps a pattern phase for each player.
 * The free functions derive step length and swing from tempo and signature, then find the step,
 * the time to the next one and the cell a phase falls in. In the class, tempo and sample rate give
 * samples per beat, which times the cycle beats gives the cycle length shared by the players;
 * rephase and advance divide by it, so it must be current before they run. New snapshots arrive
 * through mailboxes and take effect in commitMailboxes, and the getters read the state these leave
 * behind.
 */
#include "Engine/StepSequencer.h"

#include "Engine/SwingWarp.h"
#include "Patterns/PatternLanes.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float maxPhase = StepPlayer::maxPhase;
    constexpr int numSteps = 8;

    bool isValidPlayer (int player) noexcept
    {
        return player >= 0 && player < StepSequencer::numPlayers;
    }

    // Wraps downwards as well as upwards: 1.25 gives 0.25 and -0.25 gives 0.75. The result stays
    // in 0 up to, not including, 1, and a non-finite phase restarts at 0.
    float wrapPhase (double phase) noexcept
    {
        // A phase within its first cycle, the usual case, needs no floor.
        if (! (phase > 0.0 && phase < 1.0))
        {
            if (! std::isfinite (phase))
                return 0.0f;

            phase -= std::floor (phase);
        }

        // A phase that rounds to 1 in single precision lies within 2^-25 of a
        // cycle of the wrap (thousandths of a sample in a bar at usual tempos):
        // it has reached it. Held below 1 instead, it would hold every sample
        // after it back in the old cycle.
        const float single = (float) phase;
        return single < 1.0f ? single : 0.0f;
    }

    int clampSignatureValue (int value) noexcept
    {
        return std::clamp (value <= 0 ? 1 : value, 1, 32);
    }

    // Length of one step in quarter-note beats. Type 0 is a whole bar, so 6/8 gives 6 * 4 / 8 = 3
    // beats; type 2 falls to the default of one beat.
    double divisionBeats (int divisionType, int numerator, int denominator) noexcept
    {
        switch (divisionType)
        {
            case 0: return (double) clampSignatureValue (numerator) * 4.0 / (double) clampSignatureValue (denominator);
            case 1: return 2.0;
            case 3: return 0.5;
            default: return 1.0;
        }
    }

    // The cycle is tested as well as the step because eight times a huge finite step can overflow
    // to infinity. Callers check this before positionInCycle, whose fmod needs a cycle above 0.
    bool isUsableTiming (double positionSeconds, const StepTiming& timing) noexcept
    {
        const double cycle = timing.stepSeconds * numSteps;
        return std::isfinite (positionSeconds) && positionSeconds >= 0.0
               && std::isfinite (timing.stepSeconds) && timing.stepSeconds > 0.0
               && std::isfinite (cycle) && cycle > 0.0;
    }

    double positionInCycle (double positionSeconds, const StepTiming& timing) noexcept
    {
        const double cycle = timing.stepSeconds * numSteps;
        double e = std::fmod (positionSeconds, cycle);

        if (e < 0.0)
            e += cycle;

        return e;
    }

    // Swing moves just the odd step of each pair, so pairs keep their length and even steps stay
    // on the grid. With 0.3 s steps and an offset of 0.1 s, step 3 starts at 0.6 + 0.4 = 1.0 s
    // instead of 0.9 s.
    double stepStart (int step, const StepTiming& timing) noexcept
    {
        if (! timing.swung)
            return step * timing.stepSeconds;

        double start = 2.0 * timing.stepSeconds * (step / 2);

        if ((step % 2) != 0)
            start += timing.stepSeconds + timing.swingOffset;

        return start;
    }
}

StepTiming computeStepTiming (int divisionType, int numerator, int denominator, double bpm, float swing) noexcept
{
    StepTiming timing;

    if (! std::isfinite (bpm) || bpm <= 0.0)
        return timing;

    timing.stepSeconds = 60.0 / bpm * divisionBeats (divisionType, numerator, denominator);

    // Swing applies to half-beat steps; the longer divisions stay straight whatever the swing
    // value.
    if (std::isfinite (timing.stepSeconds) && timing.stepSeconds > 0.0 && divisionType >= 3)
    {
        const float clampedSwing = std::isfinite (swing) ? std::clamp (swing, 0.0f, 1.0f) : 0.5f;
        // Maps swing 0..1 to -1..1 with 0.5 as straight, so values below 0.5 pull the odd steps
        // early and values above push them late.
        const double s = std::clamp (((double) clampedSwing - 0.5) * 2.0, -1.0, 1.0);

        if (std::abs (s) > 0.0001)
        {
            timing.swung = true;
            // The shift is at most a third of a step, which at full swing splits a pair 2:1. At
            // 120 bpm a half-beat step is 0.25 s, so swing 0.75 gives s = 0.5 and an offset of
            // about 0.042 s.
            timing.swingOffset = timing.stepSeconds * 0.3333333333333333 * s;
        }
    }

    return timing;
}

int stepIndexAt (double positionSeconds, const StepTiming& timing) noexcept
{
    if (! isUsableTiming (positionSeconds, timing))
        return 0;

    const double e = positionInCycle (positionSeconds, timing);
    int step = 0;

    if (! timing.swung)
    {
        step = (int) std::floor (e / timing.stepSeconds);
    }
    else
    {
        // Finds the pair first, since its edges don't move with swing, then compares the time
        // within the pair with the shifted start of its odd step.
        const double pair = std::floor (e / (2.0 * timing.stepSeconds));
        step = 2 * (int) pair;

        if (e - 2.0 * timing.stepSeconds * pair >= timing.stepSeconds + timing.swingOffset)
            ++step;
    }

    // Keeps the result a valid step index whatever the rounding in the divisions above.
    return std::clamp (step, 0, numSteps - 1);
}

StepCountdown secondsToNextStep (double positionSeconds, const StepTiming& timing) noexcept
{
    StepCountdown result;
    result.step = stepIndexAt (positionSeconds, timing);

    if (! isUsableTiming (positionSeconds, timing))
        return result;

    const double e = positionInCycle (positionSeconds, timing);

    if (! timing.swung)
    {
        result.seconds = timing.stepSeconds - (e - result.step * timing.stepSeconds);
        return result;
    }

    // g is the time since the pair began. With 0.3 s steps and an offset of 0.1 s, g = 0.15 leaves
    // 0.25 s to the odd step; g = 0.45 is already past it, so 0.6 - 0.45 = 0.15 s remain to the
    // next pair.
    const double g = e - 2.0 * timing.stepSeconds * std::floor (e / (2.0 * timing.stepSeconds));
    const double toSecondOfPair = timing.stepSeconds + timing.swingOffset - g;
    result.seconds = toSecondOfPair > 0.0 ? toSecondOfPair : 2.0 * timing.stepSeconds - g;
    return result;
}

// Keeps a position that jitters around a step boundary from flipping between the two steps: the
// current step holds while the position is within the tolerance of the boundary it shares with its
// neighbour. With 0.5 s steps, a tolerance of 0.01 s and current step 3, position 2.005 s still
// reports 3, and 2.02 s reports 4.
int stepIndexWithTolerance (double positionSeconds, const StepTiming& timing, int currentStep, double tolerance) noexcept
{
    const int step = stepIndexAt (positionSeconds, timing);

    if (currentStep < 0 || currentStep >= numSteps || ! (tolerance > 0.0) || step == currentStep)
        return step;

    const int next = (currentStep + 1) % numSteps;
    const int previous = (currentStep + numSteps - 1) % numSteps;

    // A move of more than one step is a real jump, not jitter, and takes effect at once.
    // Neighbours are counted round the cycle, so 7 and 0 are adjacent.
    if ((step != next && step != previous) || ! isUsableTiming (positionSeconds, timing))
        return step;

    // Swing shortens one step of each pair by the offset. Capping the tolerance at half that
    // shorter step stops the hold from reaching beyond the middle of a neighbouring step.
    const double shortest = timing.swung ? std::max (timing.stepSeconds - std::abs (timing.swingOffset), 0.0)
                                         : timing.stepSeconds;
    const double limit = std::min (tolerance, shortest * 0.5);

    if (limit <= 0.0)
        return step;

    // Two adjacent steps meet where the later one starts: the new step when moving forward, the
    // current one when moving back.
    const int later = step == next ? step : currentStep;
    const double cycle = timing.stepSeconds * numSteps;
    const double d = std::abs (positionInCycle (positionSeconds, timing) - stepStart (later, timing));
    // Measures the distance round the cycle. Just before the wrap, with a cycle of 4 s and a
    // position of 3.995 s, the start of step 0 is 3.995 s away one way and 0.005 s the other.
    const double distance = std::min (d, cycle - d);

    return distance <= limit ? currentStep : step;
}

int updateCurrentStep (int currentStep, double positionSeconds, double bpm, int numerator, int denominator,
                       int divisionType, float swing, bool idle, double tolerance) noexcept
{
    if (! std::isfinite (positionSeconds) || ! std::isfinite (bpm) || positionSeconds < 0.0 || bpm <= 0.0)
        return 0;

    // Clamping the type first makes 5 count as 3, a half-beat step; divisionBeats alone would give
    // it one beat.
    const StepTiming timing = computeStepTiming (std::clamp (divisionType, 0, 3), clampSignatureValue (numerator),
                                                 clampSignatureValue (denominator), bpm, swing);

    // The tolerance is used only while idle. Otherwise the step follows the position exactly, so a
    // change is not reported late.
    if (idle && tolerance > 0.0)
        return stepIndexWithTolerance (positionSeconds, timing, currentStep, tolerance);

    return stepIndexAt (positionSeconds, timing);
}

int cellIndexAt (float phase, int cellCount, float swing) noexcept
{
    // A count of 0 becomes one cell, so the warp and the other overload get at least 1.
    const int cells = std::clamp (cellCount, 1, LaneSnapshot::maxSteps);
    return cellIndexAt (phase, cells, SwingWarp (cells, swing));
}

// Needs cells to be at least 1, as the clamp's upper bound is cells - 1. Phases of 1 or more are
// held at maxPhase and a non-finite phase counts as 0.
int cellIndexAt (float phase, int cells, const SwingWarp& warp) noexcept
{
    const float clamped = std::isfinite (phase) ? std::clamp (phase, 0.0f, maxPhase) : 0.0f;
    return std::clamp ((int) std::floor (warp (clamped) * (float) cells), 0, cells - 1);
}

// Returns the one cell that a whole block plays, or -1 when the cell may change within it and has
// to be found sample by sample.
int uniformCellIndex (double phase, double increment, int numSamples, int cells, const SwingWarp& warp) noexcept
{
    // cellIndexAt only grows between two phases the warp is monotonic between,
    // so equal cells at both ends of the block hold for every sample.
    double last = phase;

    // Adds the increment once per sample rather than multiplying, so the last phase has the
    // rounding of a loop that steps the same way. Reaching 1 means the cycle wraps within the
    // block; the negated test also catches NaN.
    for (int n = 1; n < numSamples; ++n)
    {
        last += increment;

        if (! (last < 1.0))
            return -1;
    }

    const int first = cellIndexAt ((float) phase, cells, warp);
    return first == cellIndexAt ((float) last, cells, warp) && warp.monotonicBetween ((float) phase, (float) last) ? first : -1;
}

// Falls back in stages: a lane out of range gives a default result, and a missing snapshot or a
// non-finite stored value gives the lane's neutral value. Other values are clamped to the lane's
// range.
LaneValue laneValueAt (const LaneSnapshot* snapshot, int lane, float phase, float swing) noexcept
{
    LaneValue result;

    if (lane < 0 || lane >= PatternLanes::count)
        return result;

    result.value = PatternLanes::neutral[lane];

    if (snapshot == nullptr)
        return result;

    // Indexed by lane number, so the order here has to match the lane constants in PatternLanes.
    const float* values[PatternLanes::count] = { snapshot->gate, snapshot->width, snapshot->pan,
                                                 snapshot->pitch, snapshot->time, snapshot->grain };

    result.cell = cellIndexAt (phase, snapshot->stepCount, swing);
    const float raw = values[lane][result.cell];
    result.value = std::isfinite (raw) ? PatternLanes::clampToRange (lane, raw) : PatternLanes::neutral[lane];
    return result;
}

StepSequencer::StepSequencer() noexcept
{
    // The mailboxes share one write counter, which lets commitMailboxes learn with a single check
    // whether any player has something new.
    for (auto& player : players)
        player.mailbox.countWritesIn (playerWrites);
}

void StepSequencer::updateSamplesPerBeat() noexcept
{
    const double rate = getSampleRate();

    if (rate <= 0.0)
        return;

    const double bpm = getTempo();
    // Without tempo sync a beat lasts half a second, as at 120 bpm: 24000 samples at 48 kHz. Cycle
    // lengths are not updated here, so callers follow this with refreshCycleLengths.
    samplesPerBeat.store ((float) (tempoSynced && bpm > 0.0 ? 60.0 / bpm * rate : rate * 0.5), std::memory_order_release);
}

void StepSequencer::applyTempo (double bpm) noexcept
{
    // Stored as passed, before any check, so it can differ from the tempo in use.
    lastTempoPassed = bpm;

    // A tempo outside 20..999 is ignored rather than clamped. The difference is taken from the
    // stored tempo, so a slow drift still gets through once it adds up to more than 0.0001.
    if (! std::isfinite (bpm) || bpm < 20.0 || bpm > 999.0 || std::abs (bpm - getTempo()) <= 0.0001)
        return;

    tempo.store (bpm, std::memory_order_release);
    updateSamplesPerBeat();
    refreshCycleLengths();
}

void StepSequencer::applyCycleBeats (double beats) noexcept
{
    lastCycleBeatsPassed = beats;

    if (! std::isfinite (beats))
        return;

    // Unlike the tempo, an out-of-range length is pulled to the nearest limit: 100 beats become
    // 64.
    const double clamped = std::clamp (beats, 0.125, 64.0);

    if (std::abs (clamped - getCycleBeats()) <= 0.0001)
        return;

    cycleBeats.store (clamped, std::memory_order_release);
    refreshCycleLengths();
}

void StepSequencer::setSampleRate (double rate) noexcept
{
    if (! std::isfinite (rate) || rate <= 0.0)
        return;

    sampleRate.store (rate, std::memory_order_release);
    updateSamplesPerBeat();
    refreshCycleLengths();
}

void StepSequencer::applySwing (float newSwing) noexcept
{
    lastSwingPassed = newSwing;
    // A non-finite swing becomes 0.5, which is straight.
    swing.store (std::isfinite (newSwing) ? std::clamp (newSwing, 0.0f, 1.0f) : 0.5f, std::memory_order_release);
}

bool StepSequencer::isSwingActive() const noexcept
{
    return std::abs (getSwing() - 0.5f) > 0.0001f;
}

bool StepSequencer::tryAssignSnapshot (int player, const LaneSnapshot& snapshot) noexcept
{
    // An index past the last player returns true with nothing stored, while a negative index or a
    // refused write returns false.
    if (player >= numPlayers)
        return true;

    if (player < 0 || ! players[player].mailbox.tryWrite (snapshot))
        return false;

    refreshCycleLengths();
    return true;
}

void StepSequencer::assignSnapshot (int player, const LaneSnapshot& snapshot) noexcept
{
    if (! isValidPlayer (player))
        return;

    players[player].mailbox.write (snapshot);
}

void StepSequencer::refreshCycleLengths() noexcept
{
    // Four beats of 24000 samples give a cycle of 96000 samples for every player.
    const float length = (float) getCycleBeats() * samplesPerBeat.load (std::memory_order_acquire);

    for (auto& player : players)
        player.cycleLength.store (length, std::memory_order_release);
}

// Sets the phase from the absolute position, which removes any drift built up by advance. At 48
// kHz with a cycle of 96000 samples, 5 s is 2.5 cycles and gives 0.5. The bpm is only checked for
// range; the tempo enters through the cycle length, so applyTempo has to come first.
bool StepSequencer::rephase (int player, double positionSeconds, double bpm) noexcept
{
    if (! isValidPlayer (player) || ! std::isfinite (positionSeconds) || positionSeconds < 0.0
        || ! (bpm > 0.0) || bpm > 999.0)
        return false;

    const double rate = getSampleRate();
    const double length = getCycleLength (player);

    if (rate <= 0.0 || ! (length > 0.0))
        return false;

    // The callback re-syncs a player to one position more than once a block:
    // the phase is worked out again only when what it depends on changed.
    if (positionSeconds != lastRephase.position || rate != lastRephase.rate || length != lastRephase.length)
        lastRephase = { positionSeconds, rate, length, wrapPhase (positionSeconds * rate / length) };

    players[player].phase.store (lastRephase.phase, std::memory_order_release);
    return true;
}

void StepSequencer::advance (int numSamples, double rate, int player) noexcept
{
    if (! (rate > 0.0) || numSamples < 1 || ! isValidPlayer (player))
        return;

    // Adopts the caller's rate when it differs from the stored one. Samples per beat must be
    // renewed before the cycle lengths, and both before the phase moves, or this block would
    // advance by the old length.
    if (std::abs (rate - getSampleRate()) > 0.1)
    {
        sampleRate.store (rate, std::memory_order_release);
        updateSamplesPerBeat();
        refreshCycleLengths();
    }

    const double length = getCycleLength (player);

    if (! (length > 0.0))
        return;

    // A block of 480 samples in a cycle of 96000 adds 0.005. The wrap also copes with a block
    // longer than the cycle.
    const double phase = getPhase (player) + numSamples / length;
    players[player].phase.store (wrapPhase (phase), std::memory_order_release);
}

void StepSequencer::setPhase (int player, float phase) noexcept
{
    if (isValidPlayer (player))
        players[player].phase.store (wrapPhase (phase), std::memory_order_release);
}

float StepSequencer::getPhase (int player) const noexcept
{
    return isValidPlayer (player) ? players[player].phase.load (std::memory_order_acquire) : 0.0f;
}

float StepSequencer::getCycleLength (int player) const noexcept
{
    return isValidPlayer (player) ? players[player].cycleLength.load (std::memory_order_acquire) : 0.0f;
}

void StepSequencer::commitMailboxes() noexcept
{
    // Returns early when no mailbox was written since the last call, so most of the work is
    // skipped on quiet blocks.
    if (! playerWrites.takeNew())
        return;

    for (auto& player : players)
    {
        const LaneSnapshot* before = &player.mailbox.current();
        player.mailbox.commit();
        // A changed address means the commit switched to another snapshot; otherwise the summary
        // and cell count still hold and need no rebuilding.
        if (const auto& now = player.mailbox.current(); &now != before)
        {
            player.summary = LaneBlock::summarise (now);
            player.cellCount.store (StepPlayer::cellsOf (now), std::memory_order_release);
        }
    }
}

// Hands out pointers to the player's own snapshot and summary, not copies, so the state should be
// used before the next commitMailboxes. On false the state is left at its defaults.
bool StepSequencer::getPlayerState (int player, PlayerState& state) const noexcept
{
    state = {};

    if (! isValidPlayer (player) || getSampleRate() <= 0.0)
        return false;

    const LaneSnapshot& snapshot = players[player].mailbox.current();
    const float phase = getPhase (player);
    const float length = getCycleLength (player);

    if (snapshot.stepCount < 1 || ! std::isfinite (phase) || ! std::isfinite (length) || length <= 0.0f)
        return false;

    state.snapshot = &snapshot;
    state.phase = std::clamp (phase, 0.0f, maxPhase);
    state.cycleLength = length;
    state.cellCount = std::clamp ((int) snapshot.stepCount, 1, LaneSnapshot::maxSteps);
    state.summary = &players[player].summary;
    return true;
}

GateWidthPan StepSequencer::getGateWidthPan (int player) const noexcept
{
    PlayerState state;

    if (! getPlayerState (player, state))
        return {};

    return getGateWidthPanAt (state.snapshot, state.phase);
}

GateWidthPan StepSequencer::getGateWidthPanAt (const LaneSnapshot* snapshot, float phase) const noexcept
{
    if (snapshot == nullptr)
        return {};

    // Swing is read once so that the three lanes pick the same cell even if another thread changes
    // it meanwhile.
    const float currentSwing = getSwing();
    return { laneValueAt (snapshot, PatternLanes::volume, phase, currentSwing).value,
             laneValueAt (snapshot, PatternLanes::width, phase, currentSwing).value,
             laneValueAt (snapshot, PatternLanes::pan, phase, currentSwing).value };
}

// The editor's counterpart to getPlayerState. Count, phase and length are separate atomic loads,
// so they may come from slightly different moments; each is checked or clamped on its own.
bool StepSequencer::getPlayerCell (int player, PlayerCell& cell) const noexcept
{
    cell = {};

    if (! isValidPlayer (player) || getSampleRate() <= 0.0)
        return false;

    // Atomics only: the mailbox's current snapshot belongs to the audio thread.
    const int cells = players[player].cellCount.load (std::memory_order_acquire);
    const float phase = getPhase (player);
    const float length = getCycleLength (player);

    if (cells < 1 || ! std::isfinite (phase) || ! std::isfinite (length) || length <= 0.0f)
        return false;

    cell.swungPhase = warpPhase (std::clamp (phase, 0.0f, maxPhase), cells);
    cell.cycleLength = length;
    cell.cellCount = cells;
    return true;
}

float StepSequencer::warpPhase (float phase, int cellCount) const noexcept
{
    return applySwingWarp (phase, cellCount, getSwing());
}
