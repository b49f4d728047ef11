#include "ProcessorFixture.h"

#include "Processor/Parameters.h"

namespace
{
    // At 120 BPM in 4/4 a pattern's cycle is one bar: 2 s.
    constexpr double barSeconds = 2.0;

    // Every lane value tells its step apart.
    VolumePattern rampPattern (int steps)
    {
        VolumePattern pattern (steps, "Ramp");
        for (int i = 0; i < steps; ++i)
        {
            pattern.steps.set (i, (float) i / (float) steps);
            pattern.widthSteps.set (i, 2.0f * (float) i / (float) steps);
            pattern.panSteps.set (i, (float) i / (float) steps - 0.5f);
            pattern.pitchSteps.set (i, (float) (i % 25 - 12));
            pattern.timeSteps.set (i, 1.0f - (float) i / (float) steps);
            pattern.grainSteps.set (i, 0.5f * (float) i / (float) steps);
        }
        return pattern;
    }
}

// What the pattern editor's signal-chain view shows: the cell the last player
// played is at, unswung, with the lane values there and the global mix.
class SignalChain : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
        setParameter (ParameterIds::globalVolume, 0.6f);
        playHead.playing = false; // a held position: each player's phase is exactly where the position puts it
    }

    SignalChainSnapshot snapshotAt (double seconds)
    {
        playHead.seconds = seconds;
        playHead.ppq = seconds * playHead.bpm / 60.0;
        renderConstant (0.5f, 64, 64);
        return processor->getSignalChainSnapshot();
    }

    static void expectCell (const SignalChainSnapshot& snapshot, const VolumePattern& pattern, int cell, const char* what)
    {
        EXPECT_TRUE (snapshot.valid) << what;
        EXPECT_EQ (snapshot.stepCount, pattern.length) << what;
        EXPECT_EQ (snapshot.cellIndex, cell) << what;
        EXPECT_FLOAT_EQ (snapshot.mix, 0.6f) << what;
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            EXPECT_FLOAT_EQ (snapshot.values[lane], pattern.getLane (lane)[cell]) << what << ", lane " << lane;
    }
};

TEST_F (SignalChain, SequencerOffReportsTheActivePatternsCell)
{
    const auto pattern = rampPattern (16);
    setSlotPattern (0, pattern);

    expectCell (snapshotAt (0.5 * barSeconds), pattern, 8, "phase 0.5");
    expectCell (snapshotAt (barSeconds - 1.0e-6), pattern, 15, "phase 0.9999");

    // Early in the second cell full swing would still play the first one; the
    // view shows the unswung cell either way.
    const auto early = (1.1 / 16.0) * barSeconds;
    ASSERT_EQ (cellIndexAt ((float) (1.1 / 16.0), 16, 1.0f), 0);
    expectCell (snapshotAt (early), pattern, 1, "swing 0.5");
    setParameter (ParameterIds::swing, 1.0f);
    expectCell (snapshotAt (early), pattern, 1, "swing 1.0");
}

TEST_F (SignalChain, SequencerOnReportsThePlayerOfTheCurrentStep)
{
    const auto step5 = rampPattern (32);
    setSlotPattern (0, rampPattern (16));
    setSlotPattern (5, step5);
    for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
        setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step == 5 ? 5 : 0));
    setParameter (ParameterIds::stepTimeDivision, 2.0f / 3.0f); // one beat per step
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);

    // Beat 5.5 is in step 5; its player is 0.375 of the way through its bar.
    renderConstant (0.5f, 64, 64);
    expectCell (snapshotAt (5.5 * 0.5), step5, 12, "step 5");
}

TEST_F (SignalChain, NothingPlayedYetGivesTheDefaultsWithTheMix)
{
    TrellumAudioProcessor unprepared;
    unprepared.getParameterState().getParameter (ParameterIds::globalVolume)->setValueNotifyingHost (0.25f);

    const auto snapshot = unprepared.getSignalChainSnapshot();
    const SignalChainSnapshot defaults;
    EXPECT_TRUE (snapshot.valid);
    EXPECT_EQ (snapshot.cellIndex, defaults.cellIndex);
    EXPECT_EQ (snapshot.stepCount, defaults.stepCount);
    EXPECT_FLOAT_EQ (snapshot.mix, 0.25f);
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        EXPECT_EQ (snapshot.values[lane], defaults.values[lane]);
}

TEST_F (SignalChain, LivePatternAndLiveRandomStateAreForwardedFromTheSlotBank)
{
    auto live = rampPattern (16);
    live.liveRandom.enabled[PatternLanes::pan] = true;
    processor->storePattern (3, live);

    EXPECT_TRUE (processor->isSlotLiveRandomActive (3));
    EXPECT_FALSE (processor->isSlotLiveRandomActive (4));
    EXPECT_TRUE (processor->getLivePattern (3).equals (processor->getSlotBank().getLivePattern (3)));
    EXPECT_TRUE (processor->getLivePattern (3).isEquivalentTo (live));

    for (const int slot : { -1, 32 })
    {
        EXPECT_FALSE (processor->isSlotLiveRandomActive (slot));
        EXPECT_TRUE (processor->getLivePattern (slot).equals (VolumePattern()));
    }
}
