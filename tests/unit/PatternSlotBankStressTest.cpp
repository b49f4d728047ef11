/*
 * Races one writer against a simulated audio thread to check that a published snapshot is never
 * seen half old and half new. Each pattern is built from a single stamp, so a snapshot mixing two
 * writes would disagree with itself, and the reader can judge it without knowing which round wrote
 * it. The writer stores patterns, announces the bar and schedules variations, while the reader
 * swaps and reads in a loop. The two threads share only the bank and a few atomics.
 */
#include "Patterns/MakeLaneSnapshot.h"
#include "Patterns/PatternLanes.h"
#include "Patterns/PatternSlotBank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
    constexpr int rounds = 4000;
    constexpr int slotCount = 4;
    constexpr int wantedReads = 2000;
    constexpr int wantedSwaps = 100;
    constexpr auto timeOut = std::chrono::seconds (120);

    // Every value of the pattern derives from one stamp. Live random is on for
    // two lanes with every step locked, so each variation equals its pattern.
    VolumePattern stamped (int stamp)
    {
        VolumePattern p (16, "PAT 1");
        // Stamp 1234 gives 0.234 here and a pitch of 234 % 12 = 6. Values repeat every 1000
        // stamps.
        const float x = (float) (stamp % 1000) / 1000.0f;
        p.steps.fill (x);
        p.widthSteps.fill (x);
        p.panSteps.fill (x);
        p.pitchSteps.fill ((float) (stamp % 1000 % 12));
        p.timeSteps.fill (x);
        p.grainSteps.fill (x);
        for (const int lane : { PatternLanes::width, PatternLanes::grain })
        {
            p.liveRandom.enabled[(size_t) lane] = true;
            p.liveRandom.locked[(size_t) lane] = ~uint64_t (0);
        }
        return p;
    }

    bool consistent (const LaneSnapshot& s)
    {
        if (s.stepCount != 16)
            return false;
        const float x = s.gate[0];
        // Recovers the stamp from the gate value: 0.234 * 1000 rounds to 234, which gives pitch 6.
        // Plain truncation could yield 233 when the float product lands just below.
        const auto expectedPitch = (float) (((int) std::lround (x * 1000.0f)) % 12);
        for (int i = 0; i < 16; ++i)
            if (s.gate[i] != x || s.width[i] != x || s.pan[i] != x || s.time[i] != x || s.grain[i] != x
                || s.pitch[i] != expectedPitch)
                return false;
        return true;
    }
}

TEST (PatternSlotBankStress, AudioThreadNeverReadsAMixedPublishedSnapshot)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    for (int slot = 0; slot < slotCount; ++slot)
        bank->replacePattern (slot, stamped (slot));

    std::atomic<int> currentBar { 0 };
    std::atomic<bool> done { false };
    std::atomic<int> mixed { 0 }, reads { 0 }, swaps { 0 };

    std::thread audio ([&]
    {
        while (! done.load (std::memory_order_acquire))
        {
            const int bar = currentBar.load (std::memory_order_acquire);
            // A variation is prepared for the bar after the announced one, and currentBar may move
            // on before this thread sees it, so both bars are tried.
            const int swapped = (bank->swapScheduledVariations (bar) ? 1 : 0) + (bank->swapScheduledVariations (bar + 1) ? 1 : 0);
            swaps.fetch_add (swapped, std::memory_order_release);

            for (int slot = 0; slot < slotCount; ++slot)
            {
                bank->tryReadPublishedSnapshot (slot, [&] (const LaneSnapshot& s)
                {
                    reads.fetch_add (1, std::memory_order_release);
                    // Counting is enough here, and relaxed order too, because the total is read
                    // only after the join.
                    mixed.fetch_add (consistent (s) ? 0 : 1, std::memory_order_relaxed);
                });
            }
        }
    });

    // At least the planned rounds, and on until the audio side has read and
    // swapped often enough alongside them (a loaded machine may starve it).
    auto audioSideRan = [&]
    {
        return reads.load (std::memory_order_acquire) >= wantedReads && swaps.load (std::memory_order_acquire) >= wantedSwaps;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    int round = 1;
    for (; round <= rounds || (! audioSideRan() && std::chrono::steady_clock::now() < deadline); ++round)
    {
        // Since 3 and 4 share no factor, every slot goes through both replacePattern and
        // setPattern within 12 rounds.
        const int slot = round % slotCount;
        if (round % 3 == 0)
            bank->replacePattern (slot, stamped (round));
        else
            bank->setPattern (slot, stamped (round));

        currentBar.store (round, std::memory_order_release);
        bank->advanceLiveRandom (round, true);
        EXPECT_TRUE (consistent (makeLaneSnapshot (bank->getLivePattern (slot))));
    }

    // Must come before the join, since the audio loop has no other exit.
    done.store (true, std::memory_order_release);
    audio.join();

    EXPECT_EQ (mixed.load(), 0);
    EXPECT_TRUE (audioSideRan()) << "timed out after " << round - 1 << " rounds: " << reads.load() << " reads, "
                                 << swaps.load() << " swaps";
}
