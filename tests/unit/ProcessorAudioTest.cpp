#include "AllocationCounter.h"
#include "ProcessorFixture.h"
#include "Signals.h"

#include "Patterns/PatternLanes.h"
#include "Processor/Parameters.h"

#include <unistd.h>

#include <atomic>
#include <cmath>
#include <fstream>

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

    std::vector<float> noise (int numSamples, float amplitude, juce::int64 seed)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) numSamples);
        for (auto& x : v)
            x = amplitude * (2.0f * random.nextFloat() - 1.0f);
        return v;
    }

    std::vector<float> slice (const std::vector<float>& v, int from, int to)
    {
        return { v.begin() + from, v.begin() + to };
    }

    // Sixteen cells, each with its own gate level.
    constexpr float distinctGates[16] = { 0.25f, 1.0f, 0.5f, 0.75f, 0.125f, 0.375f, 0.625f, 0.875f,
                                          0.3f,  0.4f, 0.6f, 0.7f,  0.8f,   0.9f,   0.2f,   0.1f };

    VolumePattern distinctGatePattern()
    {
        VolumePattern pattern (16, "Distinct");
        for (int i = 0; i < 16; ++i)
            pattern.steps.set (i, distinctGates[i]);
        return pattern;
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

    // The ramp's first sample still has the old level. Full swing lengthens the
    // first step of each pair by a third: 12000 + 4000 samples.
    EXPECT_EQ (firstClosedSample (0.5f), 12001);
    EXPECT_EQ (firstClosedSample (1.0f), 16001);
    EXPECT_EQ (firstClosedSample (0.0f), 8001);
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

// Bypassed, the output fades with a 5 ms time constant (240 samples) from the
// processed signal to the input delayed by the engines' latency: at 48 kHz the
// pitch engine reads 3 × 12 ms = 1728 samples behind its input, the time
// engine 60 ms = 2880 samples; idle engines add nothing.
TEST_F (ProcessorAudio, BypassFadesOverFiveMillisecondsToTheInputDelayedByTheLatency)
{
    struct Case { const char* what; float gate; float pitch; float time; int latency; };
    const Case cases[] = {
        { "engines idle, gate closed", 0.0f, 0.0f, 0.5f, 0 },
        { "pitch engaged", 1.0f, 12.0f, 0.5f, 1728 },
        { "pitch and time engaged", 1.0f, 12.0f, 0.8f, 1728 + 2880 },
    };
    constexpr int bypassAt = 96000;
    constexpr int after = 48000;
    const auto input = noise (bypassAt + after, 0.25f, 7);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        int latency = -1;
        auto renderBypassedAt = [&] (bool bypass)
        {
            TearDown();
            SetUp();
            VolumePattern lanes (16, "Lanes");
            lanes.steps.fill (c.gate);
            lanes.pitchSteps.fill (c.pitch);
            lanes.timeSteps.fill (c.time);
            setSlotPattern (0, lanes);
            render (slice (input, 0, bypassAt), 480);
            if (bypass)
                setParameter (ParameterIds::globalBypass, 1.0f);
            latency = processor->getBypassLatencySamples();
            return render (slice (input, bypassAt, bypassAt + after), 480);
        };
        const auto processed = renderBypassedAt (false);
        const auto bypassed = renderBypassedAt (true);
        ASSERT_EQ (latency, c.latency);

        auto delayedInput = [&] (int i) { return input[(size_t) (bypassAt + i - c.latency)]; };

        // During the fade the share of the delayed input is 1 - e^(-t / 5 ms).
        int checked = 0;
        for (int i = 0; i < 1200; ++i)
        {
            const auto gap = delayedInput (i) - processed[(size_t) i];
            if (std::abs (gap) < 0.05f)
                continue;
            const auto share = (bypassed[(size_t) i] - processed[(size_t) i]) / gap;
            ASSERT_NEAR (share, 1.0 - std::exp (-(i + 1) / 240.0), 0.01) << "sample " << i;
            ++checked;
        }
        EXPECT_GT (checked, 300);

        // Twenty time constants on, only the delayed input is left (the fade
        // settles a few millionths short of 1 in single precision).
        for (int i = 4800; i < after; ++i)
            ASSERT_NEAR (bypassed[(size_t) i], delayedInput (i), 1.0e-5f) << "sample " << i;
    }
}

// At the highest rates both engines' latency passes the bypass history's usual
// 16,384 samples; the bypass still gives the input delayed by exactly that latency.
TEST_F (ProcessorAudio, BypassAtTheHighestRatesGivesTheInputDelayedByTheLatency)
{
    for (const double rate : { 352800.0, 384000.0 })
    {
        SCOPED_TRACE (rate);
        TearDown();
        SetUp();
        prepareAt (rate);
        VolumePattern lanes (16, "Lanes");
        lanes.pitchSteps.fill (12.0f);
        lanes.timeSteps.fill (0.8f);
        setSlotPattern (0, lanes);

        const auto bypassAt = (int) rate;
        const auto after = (int) rate / 2;
        const auto input = noise (bypassAt + after, 0.25f, 11);
        render (slice (input, 0, bypassAt), 512);
        setParameter (ParameterIds::globalBypass, 1.0f);
        const auto latency = processor->getBypassLatencySamples();
        ASSERT_GT (latency, 16384);
        const auto bypassed = render (slice (input, bypassAt, bypassAt + after), 512);

        // Twenty 5 ms time constants on, only the delayed input is left: at
        // these rates the fade's small steps settle some 6e-5 short of 1 in
        // single precision. A delay off by a sample would miss by 0.1 or more.
        for (int i = (int) (rate * 0.1); i < after; ++i)
            ASSERT_NEAR (bypassed[(size_t) i], input[(size_t) (bypassAt + i - latency)], 1.0e-4f) << "sample " << i;
    }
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

// Preparing reserves the recording rings and the bypass history (megabytes at
// 48 kHz) without writing them: a prepared instance that has not played holds
// almost none of that memory.
TEST_F (ProcessorAudio, APreparedInstanceThatHasNotPlayedHoldsLittleMemory)
{
    const auto residentBytes = []
    {
        std::ifstream statm ("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf (_SC_PAGESIZE);
    };

    TrellumAudioProcessor another;
    const auto before = residentBytes();
    another.prepareToPlay (sampleRate, maxBlock);
    EXPECT_LT (residentBytes() - before, 1024.0 * 1024.0);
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

// A 16-cell pattern spans a bar: 6000-sample cells at 120 BPM, 8000-sample
// cells at 90. The host changes tempo at a bar line while it plays; the step
// player that sounds next (player 0 with the sequencer off, player 1 with a
// bar per step) must run at the new tempo.
TEST_F (ProcessorAudio, TempoChangeWhilePlayingRetimesTheStepPlayers)
{
    for (const bool sequencer : { false, true })
    {
        SCOPED_TRACE (sequencer ? "sequencer on" : "sequencer off");
        TearDown();
        SetUp();
        setSlotPattern (3, gatePattern ({ 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0 }));
        setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot (3));
        for (int step = 0; step < 8; ++step)
            setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (3));
        setParameter (ParameterIds::stepTimeDivision, 0.0f); // a bar per step
        setParameter (ParameterIds::stepSequencerEnabled, sequencer ? 1.0f : 0.0f);

        renderConstant (0.5f, 500, 500); // the toggle block renders unsplit
        playHead.ppq = 0.0;
        playHead.seconds = 0.0;
        const auto at120 = renderConstant (0.5f, 96000, 500);
        playHead.bpm = 90.0; // the play head stands at quarter note 4: bar 1 begins
        playHead.seconds = playHead.ppq * 60.0 / 90.0;
        const auto at90 = renderConstant (0.5f, 128000, 500);

        for (int c = 0; c < 16; ++c)
        {
            const auto level = c % 2 == 0 ? 0.5f : 0.0f;
            EXPECT_FLOAT_EQ (at120[(size_t) (c * 6000 + 3000)], level) << "cell " << c << " at 120 BPM";
            EXPECT_FLOAT_EQ (at90[(size_t) (c * 8000 + 100)], level) << "cell " << c << " at 90 BPM";
            EXPECT_FLOAT_EQ (at90[(size_t) (c * 8000 + 7900)], level) << "cell " << c << " at 90 BPM";
        }
    }
}

// The bar is the play head's quarter notes over the metre's, whatever the
// tempo: each row changes the tempo or the metre, and a bar length kept from
// the row before would put the block in another bar.
TEST_F (ProcessorAudio, BarIndexFollowsEveryChangeOfTempoAndMetre)
{
    struct Row { double bpm; int numerator, denominator; int bar; };
    const Row rows[] = { { 120.0, 4, 4, 2 }, { 60.0, 4, 4, 2 }, { 60.0, 3, 4, 3 }, { 60.0, 7, 8, 2 }, { 150.0, 2, 4, 4 } };

    for (const auto& row : rows)
    {
        playHead.bpm = row.bpm;
        playHead.numerator = row.numerator;
        playHead.denominator = row.denominator;
        playHead.ppq = 9.0;
        playHead.seconds = 9.0 * 60.0 / row.bpm;
        renderConstant (0.5f, 500, 500);
        EXPECT_EQ (processor->getBarIndex(), row.bar) << row.bpm << " BPM in " << row.numerator << "/" << row.denominator;
    }
}

// Hosts give the position in quarter notes, samples or seconds, or several:
// the quarter notes win, then the samples. Each row puts the wanted position
// 9 s in (bar 4 at 120 BPM in 4/4) and any other field it gives at zero.
TEST_F (ProcessorAudio, TheClockTakesQuarterNotesThenSamplesThenSeconds)
{
    struct PartialPlayHead : juce::AudioPlayHead
    {
        juce::Optional<double> ppq, seconds;
        juce::Optional<juce::int64> samples;

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setTimeSignature (TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            info.setPpqPosition (ppq);
            info.setTimeInSamples (samples);
            info.setTimeInSeconds (seconds);
            return info;
        }
    };
    struct Row { const char* gives; juce::Optional<double> ppq; juce::Optional<juce::int64> samples; juce::Optional<double> seconds; };
    const Row rows[] = { { "quarter notes", 18.0, {}, {} },
                         { "quarter notes and samples", 18.0, (juce::int64) 0, 0.0 },
                         { "samples", {}, (juce::int64) (9 * sampleRate), {} },
                         { "samples and seconds", {}, (juce::int64) (9 * sampleRate), 0.0 },
                         { "seconds", {}, {}, 9.0 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.gives);
        TearDown();
        SetUp();
        PartialPlayHead head;
        head.ppq = row.ppq;
        head.samples = row.samples;
        head.seconds = row.seconds;
        processor->setPlayHead (&head);
        renderConstant (0.5f, 500, 500);
        EXPECT_EQ (processor->getBarIndex(), 4);
        processor->setPlayHead (&playHead);
    }
}

// The pitch, time and grain engines each need fresh recorded input after a
// reset before they sound (80 ms at 48 kHz), so a reset shows as the input
// passing untouched; without one they carry on exactly as if nothing moved.
TEST_F (ProcessorAudio, SeekOfThreeBarsResetsThePitchTimeAndGrainEnginesAndOneOfTwoDoesNot)
{
    struct Lane { const char* what; int lane; float value; };
    const Lane lanes[] = { { "pitch", PatternLanes::pitch, 12.0f },
                           { "time", PatternLanes::time, 0.8f },
                           { "grain", PatternLanes::grain, 0.6f } };

    // Positions in seconds; a bar is 2 s. Each run plays 1.5 s from `start`
    // and then the host jumps to `target`.
    struct Seek { double start; double target; bool resets; };
    const Seek seeks[] = {
        { 2.0, 7.5, false }, // bar 1 to bar 3
        { 2.0, 9.5, true },  // bar 1 to bar 4
        { 8.0, 5.5, false }, // bar 4 to bar 2
        { 8.0, 3.5, true },  // bar 4 to bar 1
    };
    constexpr int warmUp = 72000;
    constexpr int checked = 2048;
    const auto input = noise (warmUp + checked, 0.2f, 11);

    for (const auto& lane : lanes)
        for (const auto& seek : seeks)
        {
            SCOPED_TRACE (juce::String (lane.what) + " from " + juce::String (seek.start) + " s to " + juce::String (seek.target) + " s");
            auto renderAndJump = [&] (bool jump)
            {
                TearDown();
                SetUp();
                VolumePattern pattern (16, "Lane");
                pattern.getLane (lane.lane).fill (lane.value);
                setSlotPattern (0, pattern);
                playHead.seconds = seek.start;
                playHead.ppq = seek.start * 2.0;
                render (slice (input, 0, warmUp), 512);
                if (jump)
                {
                    playHead.seconds = seek.target;
                    playHead.ppq = seek.target * 2.0;
                }
                return render (slice (input, warmUp, warmUp + checked), 512);
            };

            const auto carriedOn = renderAndJump (false);
            const auto jumped = renderAndJump (true);
            const auto dry = slice (input, warmUp, warmUp + checked);
            ASSERT_NE (carriedOn, dry) << "the engine never engaged";
            EXPECT_EQ (jumped, seek.resets ? dry : carriedOn);
        }
}

TEST_F (ProcessorAudio, WithoutAPlayHeadTheClockHoldsItsPositionAt120Bpm)
{
    setSlotPattern (0, distinctGatePattern());
    processor->setPlayHead (nullptr);
    processor->prepareToPlay (sampleRate, 8192);

    // Real time: the position holds, so two bars later the first cell still
    // sounds (after the gain's first ramp down from 1).
    const auto held = renderConstant (0.5f, 192000, 512);
    for (size_t i = ramp + 1; i < held.size(); ++i)
        ASSERT_FLOAT_EQ (held[i], 0.5f * distinctGates[0]) << "sample " << i;
    EXPECT_EQ (processor->getHostTempo(), 120.0);
    EXPECT_EQ (processor->getBarIndex(), 0);
    EXPECT_FALSE (processor->isPlaybackActive());

    // Offline the lanes run through each block from the held position: at
    // 120 BPM in 4/4 a cell lasts 6000 samples.
    processor->setNonRealtime (true);
    for (int block = 0; block < 3; ++block)
    {
        const auto out = renderConstant (0.5f, 8192, 8192);
        EXPECT_FLOAT_EQ (out[100], 0.5f * distinctGates[0]) << "block " << block;
        EXPECT_FLOAT_EQ (out[5999], 0.5f * distinctGates[0]) << "block " << block;
        EXPECT_FLOAT_EQ (out[6000 + ramp + 1], 0.5f * distinctGates[1]) << "block " << block;
        EXPECT_FLOAT_EQ (out[8191], 0.5f * distinctGates[1]) << "block " << block;
    }
}

// A host may withdraw its play head and destroy it; the processor never asks
// it again, and the clock holds where the last block with a play head began.
TEST_F (ProcessorAudio, AWithdrawnPlayHeadIsNeverAskedAgainAndTheClockHolds)
{
    struct CountingPlayHead : FakePlayHead
    {
        mutable int asked = 0;
        juce::Optional<PositionInfo> getPosition() const override
        {
            ++asked;
            return FakePlayHead::getPosition();
        }
    };

    setSlotPattern (0, distinctGatePattern());
    CountingPlayHead counting;
    processor->setPlayHead (&counting);
    processor->prepareToPlay (sampleRate, maxBlock);
    juce::AudioBuffer<float> buffer (2, 480);
    juce::MidiBuffer midi;
    for (int block = 0; block < 100; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.5f, buffer.getNumSamples());
        processor->processBlock (buffer, midi);
        counting.advance (buffer.getNumSamples(), sampleRate);
    }
    ASSERT_EQ (counting.asked, 100);

    processor->setPlayHead (nullptr);
    const auto held = renderConstant (0.5f, 48000, 480);
    EXPECT_EQ (counting.asked, 100);
    // The last block with a play head began at 0.99 s, in the eighth 0.125 s cell.
    for (size_t i = ramp + 1; i < held.size(); ++i)
        ASSERT_FLOAT_EQ (held[i], 0.5f * distinctGates[7]) << "sample " << i;
    EXPECT_FALSE (processor->isPlaybackActive());
}

// Above the usual rates the gate still moves on the step players' own clock:
// at 120 BPM a 16-step cell is an eighth of a second at every rate.
TEST_F (ProcessorAudio, GateEdgesLandOnTheirSampleAtEveryRate)
{
    for (const double rate : { 96000.0, 705600.0, 768000.0 })
    {
        SCOPED_TRACE (rate);
        TearDown();
        SetUp();
        prepareAt (rate);
        setSlotPattern (0, gatePattern ({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 }));
        const auto rateCell = (int) (rate / 8.0);
        const auto rateRamp = (int) (rate * 0.001);
        const auto out = renderConstant (0.5f, 4 * rateCell + 2 * rateRamp, 512);

        EXPECT_DOUBLE_EQ (processor->getSequencer().getSampleRate(), rate);
        EXPECT_FLOAT_EQ (out[(size_t) rateCell - 1], 0.5f);
        EXPECT_LT (out[(size_t) (rateCell + rateRamp / 2)], 0.5f);
        for (int i = rateCell + rateRamp + 1; i < 4 * rateCell; ++i)
            ASSERT_FLOAT_EQ (out[(size_t) i], 0.0f) << "sample " << i;
        EXPECT_FLOAT_EQ (out[(size_t) (4 * rateCell + rateRamp + 1)], 0.5f);
    }
}

// Four 512-sample blocks are 2048 samples: a stopped host that moves by less
// leaves the clock where it was, however often it does so; a larger move takes it along.
TEST_F (ProcessorAudio, AStoppedHostThatMovesByLessThanFourBlocksDoesNotMoveTheClock)
{
    setSlotPattern (0, distinctGatePattern());
    playHead.playing = false;

    auto levelWithTheHostAt = [this] (int sample)
    {
        playHead.seconds = sample / sampleRate;
        playHead.ppq = playHead.seconds * 2.0;
        return renderConstant (0.5f, 4 * 512, 512);
    };
    // From the end of the gain ramp that a change of cell starts.
    auto expectLevel = [] (const std::vector<float>& out, int cellIndex, const char* when)
    {
        for (size_t i = ramp + 1; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], 0.5f * distinctGates[cellIndex]) << when << ", sample " << i;
    };

    expectLevel (levelWithTheHostAt (3 * cell + 5900), 3, "100 samples before the end of cell 3");
    expectLevel (levelWithTheHostAt (3 * cell + 7900), 3, "moved by 2000 samples");
    expectLevel (levelWithTheHostAt (3 * cell + 9900), 3, "moved by 2000 samples again");
    expectLevel (levelWithTheHostAt (3 * cell + 12100), 5, "moved by 2200 samples");
}

// With a mono layout the one channel is gated like each of a stereo pair,
// width and pan are ignored, the pitch lane shifts it, and with every lane at
// work it carries what a stereo instance makes of the same signal on both
// channels, averaged (the grain lane's two sides are averaged for mono).
TEST_F (ProcessorAudio, MonoInAndOutThroughTheAudioCallback)
{
    auto makeMono = [this]
    {
        processor->releaseResources();
        juce::AudioProcessor::BusesLayout mono;
        mono.inputBuses.add (juce::AudioChannelSet::mono());
        mono.outputBuses.add (juce::AudioChannelSet::mono());
        ASSERT_TRUE (processor->setBusesLayout (mono));
        processor->prepareToPlay (sampleRate, maxBlock);
        ASSERT_EQ (processor->getTotalNumOutputChannels(), 1);
    };
    makeMono();

    auto gated = gatePattern ({ 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0 });
    gated.widthSteps.fill (0.0f);
    gated.panSteps.fill (-1.0f);
    setSlotPattern (0, gated);
    const auto out = renderConstant (0.5f, 4 * cell + 200, 512, 1);
    EXPECT_FLOAT_EQ (out[0], 0.5f);
    EXPECT_FLOAT_EQ (out[cell - 1], 0.5f);
    EXPECT_NEAR (out[cell + ramp / 2], 0.25f, 0.02f);
    for (int i = cell + ramp + 1; i < 4 * cell; ++i)
        ASSERT_FLOAT_EQ (out[(size_t) i], 0.0f) << "sample " << i;
    EXPECT_FLOAT_EQ (out[4 * cell + ramp + 1], 0.5f);

    VolumePattern octaveUp (16, "Up");
    octaveUp.pitchSteps.fill (12.0f);
    setSlotPattern (0, octaveUp);
    const auto shifted = render (sine (48000), 512, 1);
    EXPECT_NEAR (Signals::estimateFrequency (shifted.data() + 24000, 24000, sampleRate), 882.0, 9.0);

    VolumePattern busy (16, "Busy");
    for (int i = 0; i < 16; ++i)
    {
        busy.steps.set (i, i % 2 == 0 ? 1.0f : 0.5f);
        busy.pitchSteps.set (i, (float) (i % 3) * 5.0f);
        busy.timeSteps.set (i, i % 4 == 0 ? 0.7f : 0.5f);
        busy.grainSteps.set (i, i % 3 == 0 ? 0.8f : 0.3f);
    }
    const auto input = noise (188 * 512, 0.2f, 3);

    TearDown();
    SetUp();
    setSlotPattern (0, busy);
    juce::AudioBuffer<float> stereoOut (2, (int) input.size());
    {
        juce::AudioBuffer<float> block (2, 512);
        for (int start = 0; start < (int) input.size(); start += 512)
        {
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, input.data() + start, 512);
            processOneBlock (block);
            for (int ch = 0; ch < 2; ++ch)
                stereoOut.copyFrom (ch, start, block, ch, 0, 512);
        }
    }

    TearDown();
    SetUp();
    makeMono();
    setSlotPattern (0, busy);
    const auto monoOut = render (input, 512, 1);
    for (int i = 0; i < (int) input.size(); ++i)
        ASSERT_NEAR (monoOut[(size_t) i], 0.5f * (stereoOut.getSample (0, i) + stereoOut.getSample (1, i)), 1.0e-6f) << "sample " << i;
}
