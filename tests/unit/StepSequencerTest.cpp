/*
 * Checks the arithmetic that turns time into pattern cells and steps, and the way new patterns
 * reach the players. The first tests call free functions: the swing warp that bends a phase, and
 * the step timing that maps seconds to a place on an eight-step ring. The rest drive a
 * StepSequencer, whose rate, tempo and cycle beats give the cycle length against which rephase and
 * advance move a player's phase. Lane data takes a second path: a snapshot written to a player's
 * mailbox plays only after commitMailboxes. The tests run on one thread, so a busy mailbox is
 * imitated by holding its lock.
 */
#include "Engine/StepSequencer.h"
#include "Engine/SwingWarp.h"
#include "Patterns/PatternLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
    // At 120 BPM this makes a beat 24000 samples and a four-beat cycle 96000, the numbers the
    // phase checks below are worked out from.
    constexpr double rate = 48000.0;

    // The three setters alone are enough for a valid cycle length. No snapshot is assigned, so the
    // players start out neutral.
    std::unique_ptr<StepSequencer> makeSequencer (double bpm = 120.0, double beats = 4.0)
    {
        auto sequencer = std::make_unique<StepSequencer>();
        sequencer->setSampleRate (rate);
        sequencer->setTempo (bpm);
        sequencer->setCycleBeats (beats);
        return sequencer;
    }

    // Gives each cell its own value, so that a value read back tells which cell it came from: a
    // gate of 0.25 can only be cell 8.
    LaneSnapshot rampSnapshot (int steps)
    {
        LaneSnapshot snapshot;
        snapshot.stepCount = steps;

        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
        {
            snapshot.gate[i] = (float) i / 32.0f;
            // The fractions force rounding to whole semitones: cell 0 holds -12.4 and cell 20
            // holds 7.6.
            snapshot.pitch[i] = (float) i - 12.4f;
            snapshot.time[i] = (float) i / 31.0f;
        }

        return snapshot;
    }
}

TEST (SwingWarp, CasesAndPairShift)
{
    struct Case { float phase; int cells; float swing; float expected; };
    const Case unchanged[] = {
        { 0.1f, 16, 0.5f, 0.1f },   // neutral swing
        { 0.1f, 15, 1.0f, 0.1f },   // odd cell count
        { 0.3f, 1, 1.0f, 0.3f },    // a single cell
        { 0.0f, 16, 1.0f, 0.0f },   // pair starts stay put
        { 0.125f, 16, 1.0f, 0.125f },
    };

    for (const auto& c : unchanged)
        EXPECT_FLOAT_EQ (applySwingWarp (c.phase, c.cells, c.swing), c.expected) << c.phase << " " << c.cells;

    // At swing 1 the first cell of a pair lasts 4/3 of a cell: the linear start
    // of cell 1 (1/16) still reads inside cell 0.
    EXPECT_LT (applySwingWarp (0.0625f, 16, 1.0f), 0.0625f);
    EXPECT_EQ (cellIndexAt (0.0625f, 16, 1.0f), 0);

    // Swung cell 1 starts at 4/3 of a cell and cell 2 at two cells.
    const float cell = 1.0f / 16.0f;
    // The probes sit 0.0001 of a cycle, about 0.0016 of a cell, to each side of the boundary. That
    // pins the boundary closely without depending on how the exact float rounds.
    EXPECT_EQ (cellIndexAt (cell * 4.0f / 3.0f - 1.0e-4f, 16, 1.0f), 0);
    EXPECT_EQ (cellIndexAt (cell * 4.0f / 3.0f + 1.0e-4f, 16, 1.0f), 1);
    EXPECT_EQ (cellIndexAt (2.0f * cell - 1.0e-4f, 16, 1.0f), 1);
    EXPECT_EQ (cellIndexAt (2.0f * cell + 1.0e-4f, 16, 1.0f), 2);

    // At swing 0 the odd cell comes early: it starts at 2/3 of a cell.
    EXPECT_EQ (cellIndexAt (cell * 2.0f / 3.0f + 1.0e-4f, 16, 0.0f), 1);
    EXPECT_EQ (cellIndexAt (cell * 2.0f / 3.0f - 1.0e-4f, 16, 0.0f), 0);
    EXPECT_GT (applySwingWarp (0.0625f, 16, 0.0f), 0.0625f);

    // Bad input: a NaN phase reads as 0, a NaN swing as no swing.
    EXPECT_EQ (applySwingWarp (std::numeric_limits<float>::quiet_NaN(), 16, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ (applySwingWarp (0.3f, 16, std::numeric_limits<float>::quiet_NaN()), 0.3f);
}

TEST (StepTiming, StepIndicesAndBoundaries)
{
    // Division 2 is one beat, so at 120 BPM a step lasts half a second. A swing of 0.5 is neutral.
    const StepTiming quarter = computeStepTiming (2, 4, 4, 120.0, 0.5f);
    EXPECT_DOUBLE_EQ (quarter.stepSeconds, 0.5);
    EXPECT_FALSE (quarter.swung);

    struct Case { double position; int step; };
    // Eight steps of 0.5 s make a ring of 4 s: 3.99 s is still step 7, and 4.0 s wraps to step 0.
    // Negative and NaN positions read as step 0.
    const Case cases[] = { { 0.49, 0 }, { 0.5, 1 }, { 3.99, 7 }, { 4.0, 0 }, { -1.0, 0 },
                           { std::numeric_limits<double>::quiet_NaN(), 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (stepIndexAt (c.position, quarter), c.step) << c.position;

    const StepTiming swungEighth = computeStepTiming (3, 4, 4, 120.0, 1.0f);
    EXPECT_DOUBLE_EQ (swungEighth.stepSeconds, 0.25);
    EXPECT_TRUE (swungEighth.swung);
    // Full swing delays an odd step by a third of a step, 0.25 / 3 s. Step 1 therefore starts at
    // 0.3333 s instead of 0.25 s, while step 2 stays at 0.5 s.
    EXPECT_NEAR (swungEighth.swingOffset, 0.083333, 1.0e-6);
    EXPECT_EQ (stepIndexAt (0.3333, swungEighth), 0);
    EXPECT_EQ (stepIndexAt (0.3334, swungEighth), 1);
    EXPECT_EQ (stepIndexAt (0.4999, swungEighth), 1);
    EXPECT_EQ (stepIndexAt (0.5, swungEighth), 2);

    // The countdown names the step the position is in, not the one to come, and runs to that
    // step's swung end.
    const StepCountdown fromZero = secondsToNextStep (0.0, swungEighth);
    EXPECT_EQ (fromZero.step, 0);
    EXPECT_NEAR (fromZero.seconds, 1.0 / 3.0, 1.0e-9);
    const StepCountdown fromOdd = secondsToNextStep (0.4, swungEighth);
    EXPECT_EQ (fromOdd.step, 1);
    EXPECT_NEAR (fromOdd.seconds, 0.1, 1.0e-9);
    EXPECT_NEAR (secondsToNextStep (0.6, quarter).seconds, 0.4, 1.0e-9);

    // Swing only shifts the half-beat division.
    EXPECT_FALSE (computeStepTiming (2, 4, 4, 120.0, 1.0f).swung);

    // "Pattern" in 7/8 lasts 3.5 beats; bad signatures and tempi fall back.
    EXPECT_DOUBLE_EQ (computeStepTiming (0, 7, 8, 60.0, 0.5f).stepSeconds, 3.5);
    // The unusable signature 0/-3 is taken as 4/4: four beats of one second each.
    EXPECT_DOUBLE_EQ (computeStepTiming (0, 0, -3, 60.0, 0.5f).stepSeconds, 4.0);
    // A tempo of zero or infinity gives a step length of zero, so a caller must not divide by it
    // unchecked.
    EXPECT_DOUBLE_EQ (computeStepTiming (1, 4, 4, 0.0, 0.5f).stepSeconds, 0.0);
    EXPECT_DOUBLE_EQ (computeStepTiming (1, 4, 4, std::numeric_limits<double>::infinity(), 0.5f).stepSeconds, 0.0);
}

TEST (StepTiming, ToleranceKeepsStepNearBoundary)
{
    const StepTiming quarter = computeStepTiming (2, 4, 4, 120.0, 0.5f);
    // Step 3 starts at 1.5 s. Half a millisecond past it lies inside the 1 ms tolerance, so a held
    // step 2 may stay.
    const double justPastStep3 = 1.5 + 0.0005;

    EXPECT_EQ (stepIndexWithTolerance (justPastStep3, quarter, 2, 0.001), 2);
    EXPECT_EQ (stepIndexWithTolerance (justPastStep3, quarter, 2, 0.0), 3);
    EXPECT_EQ (stepIndexWithTolerance (1.5 - 0.0005, quarter, 3, 0.001), 3);  // previous step
    EXPECT_EQ (stepIndexWithTolerance (1.5 + 0.01, quarter, 2, 0.001), 3);    // beyond the tolerance
    EXPECT_EQ (stepIndexWithTolerance (justPastStep3, quarter, 5, 0.001), 3); // not a neighbour
    // The position itself reads as step 0, whose neighbour across the wrap is step 7.
    EXPECT_EQ (stepIndexWithTolerance (0.0005, quarter, 7, 0.001), 7);       // wraps around the ring

    // The flag before the tolerance switches it on: with false, the same position gives the plain
    // step 3.
    EXPECT_EQ (updateCurrentStep (2, justPastStep3, 120.0, 4, 4, 2, 0.5f, true, 0.001), 2);
    EXPECT_EQ (updateCurrentStep (2, justPastStep3, 120.0, 4, 4, 2, 0.5f, false, 0.001), 3);
    // A negative position or a NaN tempo drops the held step 5 and returns to step 0.
    EXPECT_EQ (updateCurrentStep (5, -1.0, 120.0, 4, 4, 2, 0.5f, false, 0.0), 0);
    EXPECT_EQ (updateCurrentStep (5, 1.0, std::numeric_limits<double>::quiet_NaN(), 4, 4, 2, 0.5f, false, 0.0), 0);
    // With half-beat steps, 0.6 / 0.25 = 2.4 gives step 2. One-beat steps would have given step 1.
    EXPECT_EQ (updateCurrentStep (0, 0.6, 120.0, 4, 4, 9, 0.5f, false, 0.0), 2); // type clamped to 3
}

TEST (StepSequencer, ClockSettersGuardTheirInputs)
{
    auto sequencer = makeSequencer();
    EXPECT_FLOAT_EQ (sequencer->getSamplesPerBeat(), 24000.0f);
    EXPECT_FLOAT_EQ (sequencer->getCycleLength (0), 96000.0f);

    // Tempi out of range are ignored, not clamped, so the 120 BPM set before still holds after all
    // three calls.
    sequencer->setTempo (1000.0);
    sequencer->setTempo (10.0);
    sequencer->setTempo (std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ (sequencer->getTempo(), 120.0);

    // Unlike the tempo, a finite cycle length is clamped, here to between 0.125 and 64 beats. An
    // infinite one is ignored.
    sequencer->setCycleBeats (100.0);
    EXPECT_DOUBLE_EQ (sequencer->getCycleBeats(), 64.0);
    sequencer->setCycleBeats (std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ (sequencer->getCycleBeats(), 64.0);
    sequencer->setCycleBeats (0.01);
    EXPECT_DOUBLE_EQ (sequencer->getCycleBeats(), 0.125);
    // 0.125 beats of 24000 samples. The last player follows the setter just as player 0 does.
    EXPECT_FLOAT_EQ (sequencer->getCycleLength (7), 3000.0f);

    sequencer->setSampleRate (0.0);
    EXPECT_DOUBLE_EQ (sequencer->getSampleRate(), rate);

    sequencer->setSwing (2.0f);
    EXPECT_FLOAT_EQ (sequencer->getSwing(), 1.0f);
    EXPECT_TRUE (sequencer->isSwingActive());
    // Swing this close to 0.5 counts as neutral, so isSwingActive has a small dead band and not an
    // exact comparison.
    sequencer->setSwing (0.50005f);
    EXPECT_FALSE (sequencer->isSwingActive());

    // With no setter called the cycle length is zero, and getPlayerState reports failure instead
    // of handing out a state.
    StepSequencer unprepared;
    EXPECT_FLOAT_EQ (unprepared.getCycleLength (0), 0.0f);
    PlayerState state;
    EXPECT_FALSE (unprepared.getPlayerState (0, state));
}

TEST (StepSequencer, PhaseFromPositionAndAdvance)
{
    auto sequencer = makeSequencer();

    EXPECT_TRUE (sequencer->rephase (3, 1.0, 120.0)); // 48000 of 96000 samples
    EXPECT_FLOAT_EQ (sequencer->getPhase (3), 0.5f);
    sequencer->rephase (3, 2.5, 120.0); // one bar and a quarter
    EXPECT_FLOAT_EQ (sequencer->getPhase (3), 0.25f);
    // Within rounding of the bar line the pattern has wrapped; five samples
    // before it, it has not (a phase held at 0.9999 would hold the wrap back).
    sequencer->rephase (3, 1.99999999, 120.0);
    // 0.00000001 s is about 0.0005 of a sample. The comparison is exact because the phase must
    // land on 0, not merely near it.
    EXPECT_EQ (sequencer->getPhase (3), 0.0f);
    const auto fiveBefore = (float) (1.0 - 5.0 / 96000.0);
    sequencer->rephase (3, 2.0 - 5.0 / rate, 120.0);
    EXPECT_FLOAT_EQ (sequencer->getPhase (3), fiveBefore);

    // Ignored calls leave the phase alone.
    EXPECT_FALSE (sequencer->rephase (3, -1.0, 120.0));
    // Zero and out-of-range tempi and a player index past the end are refused with false, as the
    // negative position is.
    EXPECT_FALSE (sequencer->rephase (3, 1.0, 0.0));
    EXPECT_FALSE (sequencer->rephase (3, 1.0, 1000.0));
    EXPECT_FALSE (sequencer->rephase (8, 1.0, 120.0));
    EXPECT_FLOAT_EQ (sequencer->getPhase (3), fiveBefore);

    // Moved on past the wrap, the phase carries what lies beyond it.
    sequencer->advance (10, rate, 3);
    // Ten samples from five before the bar line end five after it, so the phase is 5 / 96000 and
    // not 0.
    EXPECT_NEAR (sequencer->getPhase (3), 5.0 / 96000.0, 1.0e-7);

    sequencer->setPhase (1, 0.75f);
    sequencer->advance (48000, rate, 1);
    EXPECT_FLOAT_EQ (sequencer->getPhase (1), 0.25f);
    sequencer->advance (0, rate, 1);
    EXPECT_FLOAT_EQ (sequencer->getPhase (1), 0.25f);

    // A moved rate is taken over: at 96 kHz the cycle is twice as many samples.
    sequencer->advance (48000, 96000.0, 1);
    EXPECT_DOUBLE_EQ (sequencer->getSampleRate(), 96000.0);
    EXPECT_FLOAT_EQ (sequencer->getCycleLength (1), 192000.0f);
    // The cycle is now 192000 samples, so 48000 of them add 0.25 to the phase of 0.25.
    EXPECT_FLOAT_EQ (sequencer->getPhase (1), 0.5f);

    sequencer->setPhase (2, 1.25f);
    // A phase past 1 keeps its fraction instead of being clamped.
    EXPECT_FLOAT_EQ (sequencer->getPhase (2), 0.25f);
    sequencer->setPhase (2, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ (sequencer->getPhase (2), 0.0f);
}

TEST (StepSequencer, SnapshotsReachPlayersAtCommit)
{
    auto sequencer = makeSequencer();
    const LaneSnapshot snapshot = rampSnapshot (16);

    sequencer->assignSnapshot (2, snapshot);
    sequencer->setPhase (2, 0.5f); // cell 8

    EXPECT_FLOAT_EQ (sequencer->getGateWidthPan (2).gate, 1.0f); // not committed yet
    sequencer->commitMailboxes();
    EXPECT_FLOAT_EQ (sequencer->getGateWidthPan (2).gate, 8.0f / 32.0f);

    EXPECT_TRUE (sequencer->tryAssignSnapshot (8, snapshot));
    EXPECT_FALSE (sequencer->tryAssignSnapshot (-1, snapshot));

    {
        // While a writer holds the mailbox, the try variant returns false at once instead of
        // waiting. The inner scope matters: the lock must be released before the next attempt,
        // which has to succeed.
        SnapshotMailbox::WriterLock held (sequencer->getPlayer (4).mailbox);
        EXPECT_FALSE (sequencer->tryAssignSnapshot (4, snapshot));
    }
    EXPECT_TRUE (sequencer->tryAssignSnapshot (4, snapshot));

    PlayerState state;
    ASSERT_TRUE (sequencer->getPlayerState (2, state));
    EXPECT_EQ (state.cellCount, 16);
    EXPECT_FLOAT_EQ (state.cycleLength, 96000.0f);
    EXPECT_FALSE (sequencer->getPlayerState (8, state));
    // The struct was just filled for player 2. A failed call must leave no snapshot pointer in it
    // that a caller could follow.
    EXPECT_EQ (state.snapshot, nullptr);

    const GateWidthPan neutral = sequencer->getGateWidthPan (9);
    EXPECT_FLOAT_EQ (neutral.gate, 1.0f);
    EXPECT_FLOAT_EQ (neutral.width, 1.0f);
    EXPECT_FLOAT_EQ (neutral.pan, 0.0f);

    sequencer->setSwing (1.0f);
    // This is the linear start of cell 1, whose gate is 1/32. A gate of 0 below shows that lane
    // reads go through the swung phase.
    sequencer->setPhase (2, 0.0625f);
    PlayerCell cell;
    ASSERT_TRUE (sequencer->getPlayerCell (2, cell));
    EXPECT_LT (cell.swungPhase, 0.0625f);
    EXPECT_FLOAT_EQ (sequencer->getGateWidthPan (2).gate, 0.0f); // still cell 0 under swing
}

TEST (StepSequencer, LaneValuesClampAndRound)
{
    LaneSnapshot snapshot = rampSnapshot (32);
    snapshot.width[0] = 3.0f;
    snapshot.pan[0] = -4.0f;
    snapshot.grain[0] = std::numeric_limits<float>::quiet_NaN();

    const LaneValue pitch = laneValueAt (&snapshot, PatternLanes::pitch, 0.0f, 0.5f);
    EXPECT_FLOAT_EQ (pitch.value, -12.0f);
    EXPECT_EQ (pitch.cell, 0);
    // Cell 20 holds 20 - 12.4 = 7.6. The extra half cell in the phase reads from the cell's
    // middle, away from rounding at its edges.
    EXPECT_FLOAT_EQ (laneValueAt (&snapshot, PatternLanes::pitch, 20.5f / 32.0f, 0.5f).value, 8.0f); // 7.6 rounds up
    EXPECT_FLOAT_EQ (laneValueAt (&snapshot, PatternLanes::width, 0.0f, 0.5f).value, 2.0f);
    EXPECT_FLOAT_EQ (laneValueAt (&snapshot, PatternLanes::pan, 0.0f, 0.5f).value, -1.0f);
    EXPECT_FLOAT_EQ (laneValueAt (&snapshot, PatternLanes::grain, 0.0f, 0.5f).value, 0.0f);
    EXPECT_EQ (laneValueAt (&snapshot, PatternLanes::time, 0.9999f, 0.5f).cell, 31);

    // Without a snapshot each lane gives its neutral value, 0.5 for time and 0 for pitch and
    // grain, and cell -1 marks that no cell was read.
    const LaneValue none = laneValueAt (nullptr, PatternLanes::time, 0.3f, 0.5f);
    EXPECT_FLOAT_EQ (none.value, 0.5f);
    EXPECT_EQ (none.cell, -1);
    EXPECT_FLOAT_EQ (laneValueAt (nullptr, PatternLanes::pitch, 0.3f, 0.5f).value, 0.0f);
    EXPECT_FLOAT_EQ (laneValueAt (nullptr, PatternLanes::grain, 0.3f, 0.5f).value, 0.0f);
}

// The summary the engines read instead of scanning follows every snapshot
// that becomes current, through the mailbox's three buffers and over writes
// that were never committed on their own.
TEST (StepSequencer, LaneSummaryFollowsEveryCommittedSnapshot)
{
    auto sequencer = makeSequencer();
    sequencer->refreshCycleLengths();

    // Returns a copy, so a result stays valid after later commits. EXPECT_NE does not stop the
    // test, hence the null check before the pointer is followed.
    const auto summaryOf = [&sequencer] (int player)
    {
        PlayerState state;
        EXPECT_TRUE (sequencer->getPlayerState (player, state));
        EXPECT_NE (state.summary, nullptr);
        return state.summary != nullptr ? *state.summary : LaneSummary {};
    };

    const auto neutral = summaryOf (2);
    EXPECT_EQ (neutral.cells, LaneSnapshot::maxSteps);
    EXPECT_FALSE (neutral.pitchShifts || neutral.timeMoves || neutral.grainSounds);
    EXPECT_TRUE (neutral.gateWidthPanAlike);

    // Each round commits two new snapshots, so seven rounds reuse the three buffers several times
    // while moving through the four lanes.
    for (int round = 0; round < 7; ++round)
    {
        LaneSnapshot snapshot;
        // The count differs in every round, 4 to 10, so a summary left from an earlier round shows
        // up.
        snapshot.stepCount = 4 + round;
        const int lane = round % 4;
        // The one value off neutral sits in the last cell that counts, cell 3 in round 0, so a
        // scan that stops one cell early misses it.
        const int at = snapshot.stepCount - 1;
        if (lane == 0) snapshot.pitch[at] = -1.0f;
        if (lane == 1) snapshot.time[at] = 0.75f;
        if (lane == 2) snapshot.grain[at] = 0.25f;
        if (lane == 3) snapshot.pan[at] = 0.5f;
        // A cell beyond the step count is never read.
        snapshot.pitch[LaneSnapshot::maxSteps - 1] = 5.0f;

        // Happens in rounds 2 and 5. Round 5 tests the time lane, so anything left of the skipped
        // write would show as grainSounds being true.
        if (round % 3 == 2)
        {
            // Written twice between commits: only the last write plays.
            LaneSnapshot skipped;
            skipped.grain[0] = 1.0f;
            ASSERT_TRUE (sequencer->tryAssignSnapshot (2, skipped));
        }
        ASSERT_TRUE (sequencer->tryAssignSnapshot (2, snapshot));
        EXPECT_EQ (summaryOf (2).cells, neutral.cells) << "round " << round << ": a write alone changes nothing";

        sequencer->commitMailboxes();
        const auto summary = summaryOf (2);
        EXPECT_EQ (summary.cells, snapshot.stepCount) << "round " << round;
        EXPECT_EQ (summary.pitchShifts, lane == 0) << "round " << round;
        EXPECT_EQ (summary.timeMoves, lane == 1) << "round " << round;
        EXPECT_EQ (summary.grainSounds, lane == 2) << "round " << round;
        EXPECT_EQ (summary.gateWidthPanAlike, lane != 3) << "round " << round;

        // Another block without a write keeps it.
        sequencer->commitMailboxes();
        // A commit with nothing new must not swap an older buffer back in.
        EXPECT_EQ (summaryOf (2).cells, snapshot.stepCount) << "round " << round;

        // A default snapshot brings the player back to neutral with the full cell count, which the
        // next round's check before its commit relies on.
        LaneSnapshot flat;
        ASSERT_TRUE (sequencer->tryAssignSnapshot (2, flat));
        sequencer->commitMailboxes();
        EXPECT_FALSE (summaryOf (2).pitchShifts || summaryOf (2).timeMoves || summaryOf (2).grainSounds) << "round " << round;
        // Player 5 is never written, so it must stay neutral whatever goes through player 2's
        // mailbox.
        EXPECT_EQ (summaryOf (5).cells, LaneSnapshot::maxSteps);
    }
}
