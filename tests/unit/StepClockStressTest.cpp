#include "TemporaryDataRoot.h"

#include "Processor/TrellumAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// The audio thread owns the tempo. Step-pattern pushes from the message thread,
// racing its tempo changes, must never leave the clock's samples per beat or
// the players' cycle lengths at values from a tempo that no longer holds.
TEST (StepClockStress, MessageThreadPushesNeverLeaveAStaleCycleLength)
{
    constexpr double rate = 48000.0;
    constexpr double tempos[] = { 120.0, 150.0 };
    constexpr int tempoChanges = 200000;

    const juce::ScopedJuceInitialiser_GUI messageLoop;
    TemporaryDataRoot data;
    TrellumAudioProcessor processor;
    processor.prepareToPlay (rate, 512);
    auto& clock = processor.getSequencer();
    const LaneSnapshot snapshot;

    std::atomic<bool> done { false };
    std::atomic<int> pushes { 0 };
    std::thread messageThread ([&]
    {
        for (int step = 0; ! done.load (std::memory_order_acquire); step = (step + 1) % 8)
        {
            processor.pushStepPattern (step, 0, snapshot);
            pushes.fetch_add (1, std::memory_order_relaxed);
        }
    });

    while (pushes.load (std::memory_order_relaxed) == 0)
        std::this_thread::yield();

    int stale = 0;
    for (int change = 0; change < tempoChanges; ++change)
    {
        // What the previous change left must still hold, whatever was pushed since.
        if (change > 0)
        {
            const auto expectedPerBeat = (float) (60.0 / tempos[(change - 1) % 2] * rate);
            const auto expectedCycle = (float) clock.getCycleBeats() * expectedPerBeat;
            bool consistent = clock.getSamplesPerBeat() == expectedPerBeat;
            for (int player = 0; player < StepSequencer::numPlayers; ++player)
                consistent = consistent && clock.getCycleLength (player) == expectedCycle;
            stale += consistent ? 0 : 1;
        }

        clock.setTempo (tempos[change % 2]);
    }

    done.store (true, std::memory_order_release);
    messageThread.join();

    EXPECT_EQ (stale, 0) << "of " << tempoChanges << " tempo changes, with " << pushes.load() << " pushes";
}

// The editor's playheads read a player's cell count while the audio thread
// swaps its snapshots in: they see a count that was played, never a buffer
// the audio thread is writing again.
TEST (StepClockStress, PlayheadReadsRaceSnapshotSwapsSafely)
{
    constexpr int swaps = 200000;

    StepSequencer clock;
    clock.setSampleRate (48000.0);
    clock.setTempo (120.0);
    clock.refreshCycleLengths();

    LaneSnapshot shorter;
    shorter.stepCount = 16;
    LaneSnapshot longer;
    longer.stepCount = 32;

    // The swaps go on until the reader has read a while too, however the
    // two threads are scheduled on a loaded machine.
    constexpr int minReads = 1000;
    std::atomic<int> reads { 0 };
    std::atomic<bool> done { false };
    std::thread audioThread ([&]
    {
        for (int swap = 0; swap < swaps || reads.load (std::memory_order_relaxed) < minReads; ++swap)
        {
            clock.tryAssignSnapshot (0, swap % 2 == 0 ? shorter : longer);
            clock.commitMailboxes();
        }
        done.store (true, std::memory_order_release);
    });

    int strange = 0;
    while (! done.load (std::memory_order_acquire))
    {
        PlayerCell cell;
        if (clock.getPlayerCell (0, cell))
        {
            reads.fetch_add (1, std::memory_order_relaxed);
            strange += cell.cellCount == 16 || cell.cellCount == 32 ? 0 : 1;
        }
    }
    audioThread.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (strange, 0) << "of " << reads.load() << " reads";
}
