#include "ProcessorFixture.h"

#include "Patterns/LiveRandom.h"
#include "Processor/Parameters.h"

#include <cmath>

namespace
{
    // At 240 BPM a 4/4 bar is exactly one second. Blocks of 3000 samples are one
    // cell of a 16-step pattern, and the play head's quarter-note position moves
    // by exactly 0.25 per block, so bar starts fall on block starts with no rounding.
    constexpr int cellBlock = 3000;
    constexpr int blocksPerBar = 16;
    constexpr float input = 0.5f;
}

class LiveRandomProcessor : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
        playHead.bpm = 240.0;
    }

    // A gate pattern whose stored values no variation draws (0 or 0.3..1), with
    // live random on for the gate lane only and a fixed seed.
    static VolumePattern livePattern (int intervalBars)
    {
        auto pattern = gatePattern ({ 0.11f, 0.12f, 0.13f, 0.14f, 0.15f, 0.16f, 0.17f, 0.18f,
                                      0.21f, 0.22f, 0.23f, 0.24f, 0.25f, 0.26f, 0.27f, 0.28f });
        pattern.liveRandom.enabled[PatternLanes::volume] = true;
        pattern.liveRandom.intervalBars = intervalBars;
        pattern.liveRandom.seed = 2024;
        return pattern;
    }

    // What the slot plays in a bar: its stored pattern before the first change,
    // then the variation generated for the last multiple of the interval.
    VolumePattern expectedInBar (int slot, int bar, int intervalBars)
    {
        const auto stored = processor->getPatternLibrary().getPattern (slot);
        const auto changeBar = bar / intervalBars * intervalBars;
        return changeBar == 0 ? stored : generateLiveRandomPattern (stored, changeBar, 0, slot);
    }

    // One block of a constant input, then the poll the 100 ms timer would run.
    std::vector<float> playBlock (int numSamples = cellBlock)
    {
        auto out = renderConstant (input, numSamples, numSamples);
        processor->pollLiveRandom();
        return out;
    }

    static bool sameGates (const VolumePattern& a, const VolumePattern& b)
    {
        if (a.steps.size() != b.steps.size())
            return false;
        for (int i = 0; i < a.steps.size(); ++i)
            if (std::abs (a.steps[i] - b.steps[i]) > 1.0e-6f)
                return false;
        return true;
    }
};

TEST_F (LiveRandomProcessor, IntervalFourPublishesAtTheFirstBlockOfBarsFourEightAndTwelveOnly)
{
    // Slot 0 plays; slot 5 is live too but plays nowhere, and swaps in the same
    // blocks: the counter grows once per block with a swap, not once per slot.
    processor->storePattern (0, livePattern (4));
    processor->storePattern (5, livePattern (4));
    ASSERT_TRUE (processor->getSlotBank().isLiveRandomActive (0));

    for (int bar : { 4, 8, 12 })
        ASSERT_FALSE (sameGates (expectedInBar (0, bar, 4), expectedInBar (0, bar - 1, 4))) << "bar " << bar;
    ASSERT_FALSE (sameGates (expectedInBar (0, 4, 4), expectedInBar (5, 4, 4)));

    auto count = processor->getLiveChangeCount();
    for (int bar = 0; bar <= 12; ++bar)
    {
        const auto expected = expectedInBar (0, bar, 4);
        for (int cell = 0; cell < blocksPerBar; ++cell)
        {
            const auto out = playBlock();
            ASSERT_EQ (processor->getBarIndex(), bar);

            const bool changeBlock = bar > 0 && bar % 4 == 0 && cell == 0;
            const auto now = processor->getLiveChangeCount();
            ASSERT_EQ (now - count, changeBlock ? 1 : 0) << "bar " << bar << " cell " << cell;
            count = now;

            // The variation sounds in the very block that publishes it: the
            // cell's level after its 1 ms ramp is the variation's gate.
            ASSERT_NEAR (out.back(), input * expected.steps[cell], 1.0e-6f) << "bar " << bar << " cell " << cell;
            ASSERT_TRUE (sameGates (processor->getSlotBank().getLivePattern (0), expected)) << "bar " << bar;
            ASSERT_TRUE (sameGates (processor->getSlotBank().getLivePattern (5), expectedInBar (5, bar, 4))) << "bar " << bar;
        }
    }
}

TEST_F (LiveRandomProcessor, BarsUntilChangeCountsDownAndShowsZeroInTheLastThreePercent)
{
    processor->storePattern (0, livePattern (4));
    processor->storePattern (1, livePattern (1));

    EXPECT_EQ (processor->getBarsUntilLiveChange (0), 4);

    // 375-sample blocks move the play head by exactly 1/32 of a quarter note:
    // block i starts at bar i / 128 with no rounding.
    struct Check { int block; int slot0; int slot1; };
    const Check checks[] = {
        { 0, 4, 1 },   { 64, 4, 1 },  { 123, 4, 1 }, { 125, 4, 0 }, { 128, 3, 1 },   { 256, 2, 1 },   { 384, 1, 1 },
        { 507, 1, 1 }, { 509, 0, 0 }, { 511, 0, 0 }, { 512, 4, 1 }, { 704, 3, 1 }, { 1021, 0, 0 }, { 1024, 4, 1 },
    };
    int block = 0;
    for (const auto& check : checks)
    {
        for (; block <= check.block; ++block)
            playBlock (375);
        EXPECT_EQ (processor->getBarsUntilLiveChange (0), check.slot0) << "block " << check.block;
        EXPECT_EQ (processor->getBarsUntilLiveChange (1), check.slot1) << "block " << check.block;
    }
    EXPECT_EQ (processor->getBarsUntilLiveChange (-1), 1);
    EXPECT_EQ (processor->getBarsUntilLiveChange (32), 1);
}

// A position a hair before a bar line is the bar's last moment: the fraction
// of the bar, rounded to float, must not reach the next bar's start.
TEST_F (LiveRandomProcessor, BarPhaseStaysBelowOneAtTheEndOfABar)
{
    processor->storePattern (0, livePattern (4));
    // A thousandth of a sample before the bar line (nearer counts as on it),
    // the transport held there: a playing block would cross the line and
    // begin the next bar on its second sample.
    playHead.playing = false;
    playHead.ppq = 4.0 * 4.0 - 1.0e-7;
    playHead.seconds = playHead.ppq * 60.0 / playHead.bpm;
    playBlock (64);

    EXPECT_EQ (processor->getBarIndex(), 3);
    EXPECT_GE (processor->getBarPhase(), 0.9f);
    EXPECT_LE (processor->getBarPhase(), 0.9999f);
    EXPECT_EQ (processor->getBarsUntilLiveChange (0), 0);
}

TEST_F (LiveRandomProcessor, StoppedTransportSchedulesNothingAndResumesOnTheIntervalGrid)
{
    processor->storePattern (0, livePattern (4));
    for (int i = 0; i < 6 * blocksPerBar; ++i)
        playBlock();
    ASSERT_EQ (processor->getBarIndex(), 5);
    const auto count = processor->getLiveChangeCount();
    const auto variation4 = expectedInBar (0, 4, 4);

    // Stopped for longer than four bars, then moved to bar 7 and left there:
    // the poll generates nothing, so nothing is waiting for bar 8.
    playHead.playing = false;
    for (int i = 0; i < 5 * blocksPerBar; ++i)
        playBlock();
    playHead.ppq = 7.5 * 4.0;
    for (int i = 0; i < blocksPerBar; ++i)
        playBlock();
    EXPECT_EQ (processor->getBarIndex(), 7);
    EXPECT_EQ (processor->getLiveChangeCount(), count);
    EXPECT_TRUE (sameGates (processor->getSlotBank().getLivePattern (0), variation4));

    playHead.ppq = 8.0 * 4.0;
    playHead.playing = true;
    for (int i = 0; i < 4 * blocksPerBar; ++i)
    {
        const auto out = playBlock();
        ASSERT_NEAR (out.back(), input * variation4.steps[i % blocksPerBar], 1.0e-6f) << "block " << i;
    }
    EXPECT_EQ (processor->getBarIndex(), 11);
    EXPECT_EQ (processor->getLiveChangeCount(), count);

    const auto out = playBlock();
    EXPECT_EQ (processor->getLiveChangeCount(), count + 1);
    EXPECT_NEAR (out.back(), input * expectedInBar (0, 12, 4).steps[0], 1.0e-6f);
}

TEST_F (LiveRandomProcessor, AVariationScheduledBeforeAStopIsPublishedWhenItsBarComes)
{
    processor->storePattern (0, livePattern (4));
    for (int i = 0; i < 7 * blocksPerBar + 1; ++i)
        playBlock();
    ASSERT_EQ (processor->getBarIndex(), 7);
    const auto count = processor->getLiveChangeCount();

    playHead.playing = false;
    for (int i = 0; i < 2 * blocksPerBar; ++i)
        playBlock();
    EXPECT_EQ (processor->getLiveChangeCount(), count);

    playHead.ppq = 8.0 * 4.0;
    playHead.playing = true;
    const auto out = playBlock();
    EXPECT_EQ (processor->getBarIndex(), 8);
    EXPECT_EQ (processor->getLiveChangeCount(), count + 1);
    EXPECT_NEAR (out.back(), input * expectedInBar (0, 8, 4).steps[0], 1.0e-6f);
    EXPECT_TRUE (sameGates (processor->getSlotBank().getLivePattern (0), expectedInBar (0, 8, 4)));
}
