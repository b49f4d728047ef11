#include "Patterns/MakeLaneSnapshot.h"
#include "Patterns/PatternLanes.h"
#include "Patterns/PatternSlotBank.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
    constexpr int rounds = 4000;
    constexpr int slotCount = 4;

    // Every value of the pattern derives from one stamp. Live random is on for
    // two lanes with every step locked, so each variation equals its pattern.
    VolumePattern stamped (int stamp)
    {
        VolumePattern p (16, "PAT 1");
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
    int mixed = 0, reads = 0, swaps = 0;

    std::thread audio ([&]
    {
        while (! done.load (std::memory_order_acquire))
        {
            const int bar = currentBar.load (std::memory_order_acquire);
            swaps += bank->swapScheduledVariations (bar) ? 1 : 0;
            swaps += bank->swapScheduledVariations (bar + 1) ? 1 : 0;

            for (int slot = 0; slot < slotCount; ++slot)
            {
                bank->tryReadPublishedSnapshot (slot, [&] (const LaneSnapshot& s)
                {
                    ++reads;
                    mixed += consistent (s) ? 0 : 1;
                });
            }
        }
    });

    for (int round = 1; round <= rounds; ++round)
    {
        const int slot = round % slotCount;
        if (round % 3 == 0)
            bank->replacePattern (slot, stamped (round));
        else
            bank->setPattern (slot, stamped (round));

        currentBar.store (round, std::memory_order_release);
        bank->advanceLiveRandom (round, true);
        EXPECT_TRUE (consistent (makeLaneSnapshot (bank->getLivePattern (slot))));
    }

    done.store (true, std::memory_order_release);
    audio.join();

    EXPECT_EQ (mixed, 0);
    EXPECT_GT (reads, 0);
}
