/*
 * Checks how the processor gives each of the eight steps a pattern slot: seeded and live shuffles,
 * step locks, setter limits, and the slot in play with the sequencer off. The fixture puts the
 * step parameters at zero before each test, which then sets parameters or locks, shuffles or
 * renders, and compares slots. Shuffle results are read back from the parameters, while the last
 * two tests ask the processor itself.
 */
#include "ProcessorFixture.h"

#include "Processor/Parameters.h"

#include <array>

class ProcessorSteps : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
        // Zero reads back as slot 0, so a step that a shuffle leaves alone shows up as 0.
        for (int step = 0; step < 8; ++step)
            setParameter (ParameterIds::stepPattern[step], 0.0f);
    }

    std::array<int, 8> stepSlotsFromParameters()
    {
        std::array<int, 8> slots {};
        for (int step = 0; step < 8; ++step)
            slots[(size_t) step] = Parameters::slotIndexFromParameter (
                processor->getParameterState().getParameter (ParameterIds::stepPattern[step])->getValue());
        return slots;
    }
};

TEST_F (ProcessorSteps, ShuffleWithAnInjectedSeedGivesTheGoldenSlots)
{
    struct Case { juce::int64 seed; int lockedMask; std::array<int, 8> slots; };
    // Expected values come from an independent model of the 48-bit generator.
    const Case cases[] = {
        { 12345, 0x00, { 25, 21, 31, 0, 8, 9, 0, 16 } },
        { 12345, 0x0f, { 0, 0, 0, 0, 25, 21, 31, 0 } }, // locked steps draw nothing
        { -7, 0x00, { 0, 0, 25, 5, 8, 30, 0, 31 } },
    };
    for (const auto& c : cases)
    {
        for (int step = 0; step < 8; ++step)
        {
            // Clears what the previous case drew; otherwise a locked step would keep that slot
            // instead of the expected 0.
            setParameter (ParameterIds::stepPattern[step], 0.0f);
            // Writes the unlocked state too, so no lock carries over between cases. Mask 0x0f
            // locks steps 0 to 3, and the first draws 25, 21, 31, 0 land on steps 4 to 7.
            processor->setLockedStep (step, ((c.lockedMask >> step) & 1) != 0);
        }
        processor->randomizeStepPatternsWithSeed (c.seed);
        EXPECT_EQ (stepSlotsFromParameters(), c.slots) << "seed " << c.seed << ", locks " << c.lockedMask;
    }
}

TEST_F (ProcessorSteps, AllStepsLockedShuffleChangesNothing)
{
    for (int step = 0; step < 8; ++step)
    {
        // Slots 3 to 10 are distinct and non-zero, so a swap or a reset would show.
        setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step + 3));
        processor->setLockedStep (step, true);
    }
    const auto before = stepSlotsFromParameters();
    for (juce::int64 seed : { 0, 1, 99, 123456789 })
        processor->randomizeStepPatternsWithSeed (seed);
    EXPECT_EQ (stepSlotsFromParameters(), before);
}

TEST_F (ProcessorSteps, LiveShuffleRunsOnlyAtBarsThatAreMultiplesOfTheInterval)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    setParameter (ParameterIds::sequencerLiveEnabled, 1.0f);
    processor->setShuffleBars (4);

    // 120 BPM 4/4: one bar is 96000 samples. Poll after every block, as the timer would.
    std::vector<int> barsWithChanges;
    // Taken before the first block so that the shuffle at bar 0 counts as a change.
    auto previous = stepSlotsFromParameters();
    juce::AudioBuffer<float> buffer (2, 4000);
    // A bar is 96000 / 4000 = 24 blocks, so the run covers bars 0 to 11.
    for (int block = 0; block < 24 * 12; ++block)
    {
        buffer.clear();
        processOneBlock (buffer);
        processor->pollLiveRandom();
        const auto now = stepSlotsFromParameters();
        if (now != previous)
        {
            const auto bar = processor->getBarIndex();
            // Several changes within one bar are listed once.
            if (barsWithChanges.empty() || barsWithChanges.back() != bar)
                barsWithChanges.push_back (bar);
            previous = now;
        }
    }
    EXPECT_EQ (barsWithChanges, (std::vector<int> { 0, 4, 8 }));
}

TEST_F (ProcessorSteps, SettersClampAndIgnoreOutOfRangeSteps)
{
    struct Case { int bars; int stored; };
    // The interval is held to 1 to 8 bars: 12 is stored as 8, -3 as 1.
    for (const auto c : { Case { 0, 1 }, Case { 12, 8 }, Case { -3, 1 }, Case { 5, 5 } })
    {
        processor->setShuffleBars (c.bars);
        EXPECT_EQ (processor->getShuffleBars(), c.stored);
    }
    processor->clearLockedSteps();
    processor->setLockedStep (9, true);
    processor->setLockedStep (-1, true);
    EXPECT_EQ (processor->getLockedStepMask(), 0);
    processor->setLockedStep (2, true);
    EXPECT_TRUE (processor->isStepLocked (2));
    // Valid steps are 0 to 7, so 8 is the first index past the end.
    EXPECT_FALSE (processor->isStepLocked (8));
    EXPECT_EQ (processor->getStepSlot (8), -1);
}

TEST_F (ProcessorSteps, WithTheSequencerOffOnlyTheActivePatternReachesPlayerZero)
{
    setParameter (ParameterIds::stepPattern[0], Parameters::normalisedFromSlot (5));
    renderConstant (0.1f, 512, 512);
    EXPECT_EQ (processor->getStepSlot (0), 0);
    // Step 0 still holds slot 5 here, so reading 7 shows that the step parameter is bypassed.
    setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot (7));
    renderConstant (0.1f, 512, 512);
    EXPECT_EQ (processor->getStepSlot (0), 7);
}
