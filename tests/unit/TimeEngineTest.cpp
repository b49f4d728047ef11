#include "Engine/TimeEngine.h"
#include "Patterns/LaneSnapshot.h"

#include "AllocationCounter.h"
#include "Signals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double twoPi = 6.283185307179586;
constexpr float cycle = 96000.0f; // one bar at 120 BPM

LaneSnapshot timePattern (std::initializer_list<float> cells)
{
    LaneSnapshot s;
    s.stepCount = (int) cells.size();
    int i = 0;

    for (float v : cells)
        s.time[i++] = v;

    return s;
}

// Renders `input` (sample index -> value, on both channels) through the engine in
// blocks with the clock running from phase 0; returns channel 0.
std::vector<float> render (TimeEngine& engine, const LaneSnapshot& pattern, int total,
                           const std::function<float (juce::int64)>& input, juce::int64 startSample = 0)
{
    std::vector<float> out ((size_t) total);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (int done = 0; done < total; done += blockSize)
    {
        const int n = std::min (blockSize, total - done);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, n);

        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, input (startSample + done + i));

        const auto phase = (float) std::fmod ((startSample + done) / (double) cycle, 1.0);
        engine.process (block, &pattern, phase, cycle, pattern.stepCount, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
        std::copy (block.getReadPointer (0), block.getReadPointer (0) + n, out.begin() + done);
    }

    return out;
}

std::function<float (juce::int64)> sine (double hz)
{
    return [hz] (juce::int64 n) { return (float) (0.5 * std::sin (twoPi * hz * (double) n / sampleRate)); };
}

// The input's own sample index, scaled: a fully wet output then shows where the head reads.
constexpr double rampScale = 1.0 / 65536.0;
float ramp (juce::int64 n) { return (float) ((double) n * rampScale); }

// How far the head trails the write head, per output sample, from a ramp render.
std::vector<double> lagOf (const std::vector<float>& out)
{
    std::vector<double> lag (out.size());

    for (size_t i = 0; i < out.size(); ++i)
        lag[i] = (double) i - out[i] / rampScale;

    return lag;
}

double frequencyOf (const std::vector<float>& s, double fromSeconds, double toSeconds)
{
    const auto from = (int) (fromSeconds * sampleRate);
    const auto to = (int) (toSeconds * sampleRate);
    return Signals::estimateFrequency (s.data() + from, to - from, sampleRate);
}

// The strongest frequency within lowHz..highHz (0.5 Hz steps, Hann window). The
// old head stands still while it fades out, which hides zero crossings at every
// re-anchor; the spectral peak is unaffected.
double peakFrequency (const std::vector<float>& s, double fromSeconds, double toSeconds, double lowHz, double highHz)
{
    const auto from = (size_t) (fromSeconds * sampleRate);
    const auto count = (size_t) ((toSeconds - fromSeconds) * sampleRate);
    std::vector<double> windowed (count);

    for (size_t i = 0; i < count; ++i)
        windowed[i] = s[from + i] * (0.5 - 0.5 * std::cos (twoPi * (double) i / (double) count));

    double best = lowHz, bestPower = -1.0;

    for (double hz = lowHz; hz <= highHz; hz += 0.5)
    {
        const double k = 2.0 * std::cos (twoPi * hz / sampleRate);
        double a = 0.0, b = 0.0;

        for (double x : windowed)
        {
            const double next = x + k * a - b;
            b = a;
            a = next;
        }

        const double power = a * a + b * b - k * a * b;

        if (power > bestPower)
        {
            bestPower = power;
            best = hz;
        }
    }

    return best;
}

// Counts the samples where the lag falls by more than `drop` (a re-anchor shows
// as a fall spread over the crossfade, so one is counted per crossfade).
int countReanchors (const std::vector<double>& lag, size_t from, double drop)
{
    int count = 0;

    for (size_t i = from + 600; i < lag.size(); i += 1)
        if (lag[i - 600] - lag[i] > drop && ! (lag[i - 601] - lag[i - 1] > drop))
            ++count;

    return count;
}
} // namespace

TEST (TimeEngine, NeutralLanesPassAudioBitExactWithoutLatency)
{
    const LaneSnapshot halves = timePattern ({ 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f });
    const LaneSnapshot unreadable = timePattern ({ 0.5f, std::nanf (""), 0.5f });
    const LaneSnapshot active = timePattern ({ 0.0f, 1.0f });

    struct Case { const char* name; const LaneSnapshot* pattern; int steps; };
    const Case cases[] = { { "all 0.5", &halves, 8 }, { "unreadable", &unreadable, 3 },
                           { "no snapshot", nullptr, 8 }, { "no steps", &active, 0 } };

    std::mt19937 rng (3);

    for (const auto& c : cases)
    {
        TimeEngine engine;
        engine.prepare (sampleRate, blockSize, 2);

        for (int n : { 512, 1, 777, 8192, 512 })
        {
            juce::AudioBuffer<float> buffer (2, n);
            Signals::fillNoise (buffer, rng);

            juce::AudioBuffer<float> input (buffer);
            engine.process (buffer, c.pattern, 0.1f, cycle, c.steps, 0.3f, 1.0f, 120.0, 4, 4, true, nullptr);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << c.name;

            EXPECT_EQ (engine.getLatency(), 0) << c.name;
        }
    }
}

TEST (TimeEngine, SpeedFollowsTheTimeValue)
{
    struct Case { float value; double expectedHz; };
    const Case cases[] = { { 1.0f, 880.0 }, { 0.0f, 220.0 }, { 0.75f, 622.254 }, { 0.25f, 311.127 } };

    for (const auto& c : cases)
    {
        TimeEngine engine;
        engine.prepare (sampleRate, blockSize, 2);
        const auto out = render (engine, timePattern ({ c.value }), (int) (2.0 * sampleRate), sine (440.0));

        EXPECT_NEAR (peakFrequency (out, 0.3, 1.3, c.expectedHz * 0.8, c.expectedHz * 1.2), c.expectedHz,
                     c.expectedHz * 0.01) << c.value;
        EXPECT_EQ (engine.getLatency(), 2880) << c.value;
    }
}

TEST (TimeEngine, RingAndLatencyFigures)
{
    struct Case { double rate; int latency; int minFill; int crossfade; };
    const Case cases[] = { { 48000.0, 2880, 3840, 576 }, { 44100.0, 2646, 3528, 529 },
                           { 96000.0, 5760, 7680, 1152 }, { 8000.0, 512, 1024, 96 } };

    for (const auto& c : cases)
    {
        TimeEngine engine;
        engine.prepare (c.rate, blockSize, 2);
        EXPECT_EQ (engine.getAllocatedLength(), std::max (8192, (int) std::ceil (8.0 * c.rate) + blockSize + 4));
        EXPECT_EQ (engine.getMinFill(), c.minFill);
        EXPECT_EQ (engine.getCrossfadeLength(), c.crossfade);

        const LaneSnapshot pattern = timePattern ({ 1.0f });
        juce::AudioBuffer<float> buffer (2, 1);
        int samples = 0;

        while (! engine.isReady())
        {
            buffer.setSample (0, 0, 0.25f);
            buffer.setSample (1, 0, 0.25f);
            engine.process (buffer, &pattern, 0.0f, cycle, 1, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
            ++samples;
        }

        EXPECT_EQ (samples, c.minFill);
        EXPECT_EQ (engine.getLatency(), 0);

        buffer.setSample (0, 0, 0.25f);
        engine.process (buffer, &pattern, 0.0f, cycle, 1, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
        EXPECT_EQ (engine.getLatency(), c.latency) << c.rate;

        engine.reset();
        EXPECT_EQ (engine.getLatency(), 0);
        EXPECT_FALSE (engine.isReady());
    }
}

TEST (TimeEngine, DoubleSpeedReanchorsWhenTheHeadCatchesUp)
{
    TimeEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const auto lag = lagOf (render (engine, timePattern ({ 1.0f }), (int) sampleRate, ramp));

    // From 0.2 s on the head trails by 256..latency samples and jumps back every
    // latency - 256 = 2,624 samples or so (the speed settles just below 2).
    double least = 1.0e9, most = 0.0;

    for (auto i = (size_t) (0.2 * sampleRate); i < lag.size(); ++i)
    {
        least = std::min (least, lag[i]);
        most = std::max (most, lag[i]);
    }

    EXPECT_GT (least, 200.0);
    EXPECT_LT (most, 2880.0 + 50.0);

    const int anchors = countReanchors (lag, (size_t) (0.2 * sampleRate), -1000.0);
    const double expected = 0.8 * sampleRate / 2624.0;
    EXPECT_NEAR (anchors, expected, 2.0);
}

TEST (TimeEngine, ReanchorsOnlyWhenTheValueChangesAtAStep)
{
    // Sixteen cells of 6,000 samples each.
    struct Case { LaneSnapshot pattern; bool reanchors; };
    LaneSnapshot same = timePattern ({ 0.0f });
    LaneSnapshot alternating = timePattern ({ 0.0f, 0.25f });
    same.stepCount = alternating.stepCount = 16;

    for (int i = 0; i < 16; ++i)
    {
        same.time[i] = 0.0f;
        alternating.time[i] = i % 2 == 0 ? 0.0f : 0.25f;
    }

    for (const auto& c : { Case { same, false }, Case { alternating, true } })
    {
        TimeEngine engine;
        engine.prepare (sampleRate, blockSize, 2);
        const auto lag = lagOf (render (engine, c.pattern, (int) cycle, ramp));

        // The lag only grows (by 1 - speed per sample) unless the head is re-anchored.
        const int anchors = countReanchors (lag, 12000, 100.0);
        EXPECT_EQ (anchors > 0, c.reanchors);

        if (c.reanchors)
        {
            EXPECT_NEAR (anchors, 14, 1);
        }
    }
}

TEST (TimeEngine, SlowHeadIsBoundedAndReanchoredBeforeOverwrittenAudio)
{
    // Time 0 for 60 s: the head trails by half a sample more per sample. It is
    // re-anchored with the crossfade before it could read audio the ring has
    // overwritten, so the output never jumps. A rising glide makes any read of
    // overwritten audio (seconds newer) a plain discontinuity.
    TimeEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const int total = (int) (60.0 * sampleRate);
    const auto glide = [] (juce::int64 n)
    {
        const double t = (double) n / sampleRate;
        return (float) (0.5 * std::sin (twoPi * (200.0 * t + 400.0 / 120.0 * t * t)));
    };
    const auto out = render (engine, timePattern ({ 0.0f }), total, glide);

    // At most 300 Hz comes out: own step 0.5 * 2 pi * 300 / 48000; a crossfade between
    // two heads adds at most 1.5 / 576 of their difference per sample.
    const float ownStep = (float) (0.5 * twoPi * 300.0 / sampleRate);
    const float allowed = ownStep + 1.5f / 576.0f + 0.005f;
    float largest = 0.0f;

    for (size_t i = 1; i < out.size(); ++i)
        largest = std::max (largest, std::abs (out[i] - out[i - 1]));

    EXPECT_LT (largest, allowed);
    EXPECT_GT (engine.getLatency(), 0);

    // The head has been re-anchored: the output's frequency late in the run is half
    // that of the input a few seconds back, not of the first seconds.
    const double lateHz = frequencyOf (out, 58.0, 58.1);
    EXPECT_GT (lateHz, 0.5 * (200.0 + 800.0 / 120.0 * 50.0));
}

TEST (TimeEngine, SlowHeadLagStaysWithinTheRing)
{
    // Time 0 with the ramp probe at 8 kHz (a ring of 64,516 samples, re-anchored
    // about every 16 s): the lag never exceeds what the ring still holds.
    TimeEngine engine;
    engine.prepare (8000.0, blockSize, 2);
    const auto out = render (engine, timePattern ({ 0.0f }), 8000 * 40, ramp);
    const auto lag = lagOf (out);
    double most = 0.0;

    for (auto i = (size_t) 2000; i < lag.size(); ++i)
        most = std::max (most, lag[i]);

    EXPECT_LT (most, (double) engine.getAllocatedLength() - 16.0);
    EXPECT_GT (most, (double) engine.getMaxLag() - 100.0);
    EXPECT_EQ (countReanchors (lag, 2000, 1000.0), 2);
}

TEST (TimeEngine, StoppedClockHoldsTheCurrentCell)
{
    const LaneSnapshot pattern = timePattern ({ 1.0f, 0.0f });
    TimeEngine engine;
    engine.prepare (sampleRate, blockSize, 1);
    juce::AudioBuffer<float> buffer (1, blockSize);
    std::vector<float> out;

    for (int b = 0; b < 94; ++b)
    {
        Signals::fillSine (buffer, 440.0, sampleRate, b * blockSize);
        engine.process (buffer, &pattern, 0.49f, 1000.0f, 2, 0.5f, 1.0f, 120.0, 4, 4, false, nullptr);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    EXPECT_NEAR (peakFrequency (out, 0.3, 1.0, 700.0, 1000.0), 880.0, 9.0);
}

TEST (TimeEngine, SilenceReleasesAndEmptiesTheRecording)
{
    TimeEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const LaneSnapshot pattern = timePattern ({ 1.0f });
    render (engine, pattern, 24000, sine (440.0));
    ASSERT_GT (engine.getLatency(), 0);

    // Silence releases the engine after about 184 ms; the next silent block (at
    // 9,216 samples) empties the recording, so sound passes unchanged until minFill
    // samples have been recorded since (the first 1,024 of them silent).
    render (engine, pattern, 10240, [] (juce::int64) { return 0.0f; });
    EXPECT_EQ (engine.getLatency(), 0);
    EXPECT_FALSE (engine.isReady());

    const auto again = render (engine, pattern, 24000, sine (440.0), 5000);

    for (int i = 0; i < 2800; ++i)
        ASSERT_EQ (again[(size_t) i], sine (440.0) (5000 + i)) << i;

    EXPECT_NEAR (peakFrequency (again, 0.2, 0.5, 700.0, 1000.0), 880.0, 9.0);
}

TEST (TimeEngine, BadInputIsHarmless)
{
    const LaneSnapshot pattern = timePattern ({ 1.0f, std::nanf (""), 0.0f, 7.0f });
    juce::AudioBuffer<float> buffer (2, blockSize);

    TimeEngine unprepared;
    Signals::fillSine (buffer, 440.0, sampleRate, 0);
    unprepared.process (buffer, &pattern, 0.0f, 1000.0f, 4, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
    EXPECT_EQ (unprepared.getLatency(), 0);

    for (double rate : { 0.0, -5.0, std::nan (""), 48000.0 })
    {
        TimeEngine engine;
        engine.prepare (rate, blockSize, 2);

        for (int b = 0; b < 200; ++b)
        {
            Signals::fillSine (buffer, 440.0, sampleRate, b * blockSize);
            engine.process (buffer, &pattern, std::nanf (""), std::nanf (""), 4, std::nanf (""), std::nanf (""),
                            std::nan (""), 0, 0, true, nullptr);
            engine.process (buffer, &pattern, -3.0f, 900.0f, 77, 9.0f, -2.0f, -1.0, 4, 4, true, nullptr);
            engine.process (buffer, &pattern, 0.5f, 1.0e-40f, 4, 0.9f, 1.0f, 120.0, 4, 4, true, nullptr);
            juce::AudioBuffer<float> longer (2, 10000); // longer than the smallest ring
            Signals::fillSine (longer, 440.0, sampleRate, 0);
            engine.process (longer, &pattern, 0.0f, 900.0f, 3, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
            engine.process (longer, nullptr, 0.0f, 900.0f, 3, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
            juce::AudioBuffer<float> empty (2, 0);
            engine.process (empty, &pattern, 0.0f, 900.0f, 4, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
        }
    }
}

TEST (TimeEngine, ProcessDoesNotAllocate)
{
    TimeEngine engine;
    engine.prepare (sampleRate, blockSize, 2);
    const LaneSnapshot pattern = timePattern ({ 1.0f, 0.0f, 0.5f, 0.7f });
    juce::AudioBuffer<float> buffer (2, blockSize);

    AllocationCounter::arm();

    for (int b = 0; b < 400; ++b)
    {
        Signals::fillSine (buffer, 440.0, sampleRate, b * blockSize);
        engine.process (buffer, &pattern, (float) std::fmod (b * 0.01, 1.0), cycle, 4, 0.6f, 0.8f, 120.0, 4, 4,
                        true, nullptr);
    }

    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}
