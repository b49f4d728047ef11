#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "Signals.h"

#include "Processor/Parameters.h"

#include <cmath>

namespace
{
    // At 120 BPM in 4/4 one bar is 2 s: a 16-step pattern has 6000-sample cells at 48 kHz.
    constexpr int cell = 6000;
    constexpr int ramp = 48;

    // The clock the processor dates its blocks with in the playback test.
    std::atomic<juce::uint32> manualNow { 0 };
    juce::uint32 manualClock() noexcept { return manualNow.load(); }

    std::vector<float> sine (int numSamples, double frequency = 441.0)
    {
        std::vector<float> v ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            v[(size_t) i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / 48000.0);
        return v;
    }
}

class ProcessorAudio : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
    }
};

TEST_F (ProcessorAudio, GateQuarterPatternGivesStepLevelsWithOneMillisecondRamps)
{
    setSlotPattern (0, gatePattern ({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }));
    const auto out = renderConstant (0.5f, 4 * cell + 200, 512);

    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[cell - 1], 0.5f);
    EXPECT_LT (out[cell + ramp / 2], 0.5f);
    EXPECT_GT (out[cell + ramp / 2], 0.0f);
    EXPECT_NEAR (out[cell + ramp / 2], 0.25f, 0.02f);
    EXPECT_FLOAT_EQ (out[cell + ramp + 1], 0.0f);
    for (int i = cell + ramp + 1; i < 4 * cell; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], 0.0f) << "sample " << i;
    EXPECT_GT (out[4 * cell + ramp / 2], 0.0f);
    EXPECT_FLOAT_EQ (out[4 * cell + ramp + 1], 0.5f);
}

TEST_F (ProcessorAudio, NeutralLanesAtFullMixAndAnyLaneAtZeroMixAreBitExact)
{
    const auto input = sine (48000);
    EXPECT_EQ (render (input, 512), input);

    VolumePattern busy (16, "Busy");
    for (int i = 0; i < 16; ++i)
    {
        busy.steps.set (i, (float) (i % 3) * 0.5f);
        busy.widthSteps.set (i, (float) (i % 4) * 0.5f);
        busy.panSteps.set (i, (i % 2) ? 0.8f : -0.8f);
    }
    setSlotPattern (0, busy);
    setParameter (ParameterIds::globalVolume, 0.0f);
    EXPECT_EQ (render (input, 333), input);
}

TEST_F (ProcessorAudio, SequencerStepChangeLandsOnTheExactSampleMidBlock)
{
    setSlotPattern (1, gatePattern ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    setParameter (ParameterIds::stepPattern[0], Parameters::normalisedFromSlot (0));
    setParameter (ParameterIds::stepPattern[1], Parameters::normalisedFromSlot (1));
    setParameter (ParameterIds::stepTimeDivision, 2.0f / 3.0f); // one beat per step: 0.5 s
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);

    renderConstant (0.5f, 512, 512); // the toggle block renders unsplit
    playHead.ppq = 0.0;
    playHead.seconds = 0.0;
    const auto out = renderConstant (0.5f, 30000, 512);

    // The ramp starts on the boundary sample: its first value is the old level.
    EXPECT_FLOAT_EQ (out[24000], 0.5f);
    EXPECT_FLOAT_EQ (out[24001], 0.5f * 47.0f / 48.0f);
    EXPECT_FLOAT_EQ (out[24000 + ramp + 1], 0.0f);
}

TEST_F (ProcessorAudio, SwingMovesOddStepsLater)
{
    // Two alternating steps of a half-beat division; with full swing the second
    // step of each pair starts late.
    setSlotPattern (1, gatePattern ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    for (int step = 0; step < 8; ++step)
        setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step % 2));
    setParameter (ParameterIds::stepTimeDivision, 1.0f); // half a beat: 12000 samples
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);

    auto firstClosedSample = [this] (float swing)
    {
        setParameter (ParameterIds::swing, swing);
        playHead.ppq = 0.0;
        playHead.seconds = 0.0;
        renderConstant (0.5f, 64, 64);
        playHead.ppq = 0.0;
        playHead.seconds = 0.0;
        const auto out = renderConstant (0.5f, 24000, 64);
        for (size_t i = 0; i < out.size(); ++i)
            if (out[i] < 0.5f)
                return (int) i;
        return -1;
    };

    const auto straight = firstClosedSample (0.5f);
    const auto swung = firstClosedSample (1.0f);
    EXPECT_EQ (straight, 12001); // the ramp's first sample still has the old level
    EXPECT_GT (swung, straight);
}

TEST_F (ProcessorAudio, RepeatedHostPositionWhilePlayingRunsTheClockSmoothly)
{
    setSlotPattern (0, gatePattern ({ 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }));
    const auto reference = renderConstant (0.5f, 3 * cell, 512);

    TearDown();
    SetUp();
    setSlotPattern (0, gatePattern ({ 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }));
    std::vector<float> repeated;
    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block * 512 < 3 * cell; ++block)
    {
        Signals::fillConstant (buffer, 0.5f);
        playHead.ppq = 0.0; // the host keeps reporting the start
        playHead.seconds = 0.0;
        juce::MidiBuffer midi;
        processor->processBlock (buffer, midi);
        for (int i = 0; i < 512; ++i)
            repeated.push_back (buffer.getSample (0, i));
    }
    repeated.resize (reference.size());
    EXPECT_EQ (repeated, reference);
}

TEST_F (ProcessorAudio, StoppedTransportHoldsTheHeldCellWithoutBlockRateChopping)
{
    setSlotPattern (0, gatePattern ({ 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }));
    playHead.playing = false;

    struct Case { double seconds; float level; };
    // Inside a closed cell; and an open cell whose boundary lies 100 samples on.
    for (const auto c : { Case { 0.1875, 0.0f }, Case { (cell - 100) / 48000.0, 0.5f } })
    {
        playHead.seconds = c.seconds;
        playHead.ppq = c.seconds * 2.0;
        renderConstant (0.5f, 4096, 512);
        const auto out = renderConstant (0.5f, 8192, 512);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], c.level) << "at " << c.seconds << " s, sample " << i;
    }
}

TEST_F (ProcessorAudio, BypassConvergesToTheInputWithinTheFade)
{
    setSlotPattern (0, gatePattern ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    const auto input = sine (9600);
    renderConstant (0.0f, 2048, 512);
    setParameter (ParameterIds::globalBypass, 1.0f);
    EXPECT_EQ (processor->getBypassLatencySamples(), 0);

    const auto out = render (input, 480);
    // 5 ms is 240 samples; after ten time constants the dry signal is all that is left.
    for (size_t i = 2400; i < out.size(); ++i)
        ASSERT_NEAR (out[i], input[i], 1.0e-4f) << "sample " << i;
    EXPECT_LT (std::abs (out[48]), std::abs (input[48]));
}

TEST_F (ProcessorAudio, StepPatternChangedWhileItsStepPlaysWaitsForTheNextStep)
{
    setSlotPattern (1, gatePattern ({ 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));
    setSlotPattern (2, gatePattern ({ 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f,
                                      0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f }));
    for (int step = 0; step < 8; ++step)
        setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (0));
    setParameter (ParameterIds::stepTimeDivision, 2.0f / 3.0f); // 24000-sample steps
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    renderConstant (0.5f, 512, 512);
    playHead.ppq = 0.0;
    playHead.seconds = 0.0;

    // Into step 3 (72000..95999), then change step 3 twice and step 4 once.
    auto out = renderConstant (0.5f, 80000, 500);
    const auto slotBefore = processor->getStepSlot (3);
    ASSERT_NE (slotBefore, 1);
    setParameter (ParameterIds::stepPattern[3], Parameters::normalisedFromSlot (2));
    setParameter (ParameterIds::stepPattern[3], Parameters::normalisedFromSlot (1));
    setParameter (ParameterIds::stepPattern[4], Parameters::normalisedFromSlot (1));

    // Step 3's player keeps its slot until the block that holds step 4's first sample.
    constexpr int block = 700;
    while ((int) out.size() < 8 * 24000 + 3 * 24000 + 1000)
    {
        const auto start = (int) out.size();
        const auto part = renderConstant (0.5f, block, block);
        out.insert (out.end(), part.begin(), part.end());
        const auto expectedSlot = start + block <= 96000 ? slotBefore : 1;
        ASSERT_EQ (processor->getStepSlot (3), expectedSlot) << "after the block starting at " << start;
    }

    EXPECT_FLOAT_EQ (out[95999], 0.5f);            // step 3 keeps its pattern to its end
    EXPECT_FLOAT_EQ (out[96000 + ramp + 1], 0.0f); // step 4 took the last value at once
    EXPECT_FLOAT_EQ (out[263999], 0.5f);           // the next round's step 2, untouched
    EXPECT_FLOAT_EQ (out[264000 + ramp + 1], 0.0f); // the next round's step 3 plays its new slot

    // Stopped (held inside step 3): the change is heard at once.
    playHead.playing = false;
    renderConstant (0.5f, 1024, 512);
    setParameter (ParameterIds::stepPattern[3], Parameters::normalisedFromSlot (2));
    const auto held = renderConstant (0.5f, 2048, 512);
    EXPECT_FLOAT_EQ (held.back(), 0.125f);
}

TEST_F (ProcessorAudio, PrepareAtZeroHertzChangesNothing)
{
    const auto before = processor->getPrepareCount();
    processor->prepareToPlay (0.0, 512);
    processor->prepareToPlay (-44100.0, 512);
    processor->prepareToPlay (std::numeric_limits<double>::quiet_NaN(), 512);
    EXPECT_EQ (processor->getPrepareCount(), before);
    EXPECT_DOUBLE_EQ (processor->getSequencer().getSampleRate(), sampleRate);
}

TEST_F (ProcessorAudio, PlaybackActiveOnlyWhileBlocksArrive)
{
    processor->setMillisecondClock (&manualClock);
    manualNow = 5000;
    EXPECT_FALSE (processor->isPlaybackActive());

    struct Case { bool playing; juce::uint32 blockAt; juce::uint32 askedAt; bool active; };
    const Case cases[] = {
        { true, 1000, 1000, true },
        { true, 1000, 1099, true },
        { true, 1000, 1100, false },
        { true, 0xffffffc0u, 0x23u, true },  // the counter wrapped 99 ms after the block
        { true, 0xffffffc0u, 0x24u, false },
        { false, 1000, 1000, false },
    };

    for (const auto& c : cases)
    {
        playHead.playing = c.playing;
        manualNow = c.blockAt;
        renderConstant (0.1f, 512, 512);
        manualNow = c.askedAt;
        EXPECT_EQ (processor->isPlaybackActive(), c.active) << c.blockAt << " " << c.askedAt << " " << c.playing;
    }
}

TEST_F (ProcessorAudio, OddBlockSizesLargerBlocksAndNonFiniteParametersStayFinite)
{
    setSlotPattern (0, gatePattern ({ 1, 0.3f, 1, 0, 0.7f, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }));
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    for (int n : { 1, 7, 32, 511, 2048, 4096 })
    {
        const auto out = renderConstant (0.5f, n * 3, n);
        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v)) << "block " << n;
    }
    processor->getParameterState().getRawParameterValue (ParameterIds::globalVolume)->store (std::numeric_limits<float>::quiet_NaN());
    processor->getParameterState().getRawParameterValue (ParameterIds::swing)->store (std::numeric_limits<float>::infinity());
    for (auto v : renderConstant (0.5f, 4096, 256))
        ASSERT_TRUE (std::isfinite (v));
}

TEST_F (ProcessorAudio, ProcessBlockNeverAllocates)
{
    VolumePattern busy (32, "Busy");
    for (int i = 0; i < 32; ++i)
    {
        busy.steps.set (i, (float) (i % 2));
        busy.panSteps.set (i, (i % 3) * 0.5f - 0.5f);
        busy.widthSteps.set (i, (i % 4) * 0.5f);
        busy.pitchSteps.set (i, (float) ((i % 5) * 3 - 6));
        busy.timeSteps.set (i, (i % 3) * 0.5f);
        busy.grainSteps.set (i, (i % 2) * 0.8f);
    }
    setSlotPattern (3, busy);
    setSlotPattern (4, gatePattern ({ 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1 }));

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;
    auto run = [&] (int blocks, int blockSize)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.setSize (2, blockSize, false, false, true);
            Signals::fillSine (buffer, 220.0, sampleRate, b * blockSize);
            AllocationCounter::arm();
            processor->processBlock (buffer, midi);
            const auto allocations = AllocationCounter::disarm();
            ASSERT_EQ (allocations, 0u) << "block " << b << " of " << blockSize;
            playHead.advance (blockSize, sampleRate);
        }
    };

    run (50, 512);
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    for (int step = 0; step < 8; ++step)
        setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (3 + step % 2));
    run (200, 128);
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    setParameter (ParameterIds::globalBypass, 1.0f);
    playHead.bpm = 97.0;
    playHead.numerator = 7;
    playHead.denominator = 8;
    run (100, 37);
    setParameter (ParameterIds::globalBypass, 0.0f);
    playHead.ppq = 301.0; // seek
    run (50, 1);
    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot (3));
    playHead.playing = false;
    run (50, 2048);
    playHead.playing = true;
    run (100, 4096);
}
