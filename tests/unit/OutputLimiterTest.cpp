/*
 * Feeds synthetic buffers to a peak limiter and checks samples, gain, release coefficient and heap
 * use afterwards. Processing is in place, and the gain carries over from one call to the next, so
 * consecutive blocks behave as one stream. Tests that depend on the release time call prepare with
 * the 48 kHz rate first, which also puts the gain back to 1. Inputs are a 1 kHz sine or a constant
 * probe level with a spike, and results are compared with the ceiling, with the input or with a
 * second limiter.
 */
#include "Engine/OutputLimiter.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{
    constexpr double rate = 48000.0;

    // The phase depends only on the sample index, so the channels are identical. At 48 kHz the
    // wave repeats every 48 samples and reaches its full amplitude at sample 12.
    juce::AudioBuffer<float> sineBuffer (int channels, int samples, float amplitude)
    {
        juce::AudioBuffer<float> buffer (channels, samples);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / rate));

        return buffer;
    }

    // Starting at a later sample lets a caller leave out the limiter's first reaction. With no
    // samples in range the result is 0.
    float peakOf (const juce::AudioBuffer<float>& buffer, int from = 0)
    {
        float peak = 0.0f;

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = from; i < buffer.getNumSamples(); ++i)
                peak = std::max (peak, std::abs (buffer.getSample (c, i)));

        return peak;
    }
}

TEST (OutputLimiter, CeilingIsMinusPointThreeDecibels)
{
    OutputLimiter limiter;
    EXPECT_NEAR (limiter.getCeiling(), 0.96605f, 1.0e-5f);
    EXPECT_NEAR (OutputLimiter::defaultCeiling(), 0.96605088, 1.0e-7); // -0.3 dB

    // Values outside 0.0001 to 4 end at the nearer limit, and a NaN must not reach the getter.
    limiter.setCeiling (10.0f);
    EXPECT_EQ (limiter.getCeiling(), 4.0f);
    limiter.setCeiling (0.0f);
    EXPECT_EQ (limiter.getCeiling(), 0.0001f);
    limiter.setCeiling (std::nanf (""));
    EXPECT_EQ (limiter.getCeiling(), 0.0001f);
}

TEST (OutputLimiter, FullScaleSineNeverExceedsTheCeiling)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    auto buffer = sineBuffer (2, 48000, 1.0f);

    for (int done = 0; done < buffer.getNumSamples(); done += 512)
    {
        // The view points into the buffer's own memory, so process writes straight back into it.
        // 93 full blocks cover 47616 samples, which leaves 384 for the last one, hence the min.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, done, std::min (512, buffer.getNumSamples() - done));
        limiter.process (view);
    }

    const float ceiling = limiter.getCeiling();
    // No tolerance here: even the first peak must stay at or under the ceiling. The next check
    // starts half a second in and shows that the limiter does not reduce more than needed.
    EXPECT_LE (peakOf (buffer), ceiling);
    EXPECT_NEAR (peakOf (buffer, 24000), ceiling, 1.0e-4f);
}

TEST (OutputLimiter, QuietSignalPassesUnchanged)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    const auto input = sineBuffer (2, 4800, 0.5f);
    auto output = input;
    limiter.process (output);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << i;
}

TEST (OutputLimiter, SpikeIsClampedAndReleasesOverSixtyMilliseconds)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    // The time constant is 2880 samples. 1 - exp(-1/2880) is 3.4716e-4 while plain 1/2880 is
    // 3.4722e-4, and the tolerance tells them apart.
    EXPECT_NEAR (limiter.getReleaseCoefficient(), 3.4716195e-4, 1.0e-10); // a 60 ms one-pole at 48 kHz

    // A probe level well below the ceiling shows the gain in every sample.
    const float probe = 0.1f;
    const int releaseSamples = (int) (rate * 0.06);
    juce::AudioBuffer<float> buffer (2, 100 + releaseSamples + 1);
    buffer.clear();
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, probe);
    // Opposite signs at one sample check that the magnitude is limited and the sign kept.
    buffer.setSample (0, 50, 2.0f);
    buffer.setSample (1, 50, -2.0f);

    limiter.process (buffer);

    const float ceiling = limiter.getCeiling();
    EXPECT_NEAR (buffer.getSample (0, 50), ceiling, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 50), -ceiling, 1.0e-6f);
    // The gain falls at the spike itself, not ahead of it.
    EXPECT_EQ (buffer.getSample (0, 49), probe);

    // After 60 ms the remaining reduction has fallen to 1/e of the spike's.
    const float spikeGain = ceiling / 2.0f;
    // The spike needs a gain of about 0.483, a reduction of 0.517. After 2880 samples 0.190 of
    // that is left, so the gain should be near 0.810.
    const double expectedGain = 1.0 - (1.0 - spikeGain) * std::exp (-1.0);
    EXPECT_NEAR (buffer.getSample (0, 50 + releaseSamples) / probe, expectedGain, 1.0e-3);

    // Sample 50 is the spike, so 51 is the first probe sample after it and 52 the first with a
    // probe sample to compare against.
    for (int i = 52; i < buffer.getNumSamples(); ++i)
        ASSERT_GT (buffer.getSample (0, i), buffer.getSample (0, i - 1)) << i; // recovers monotonically

    limiter.prepare (rate);
    EXPECT_EQ (limiter.getGain(), 1.0f);
}

TEST (OutputLimiter, BadRatesAndEmptyBuffers)
{
    OutputLimiter limiter;
    EXPECT_FLOAT_EQ (limiter.getReleaseCoefficient(), 0.001f);
    limiter.prepare (0.0);
    EXPECT_NEAR (limiter.getReleaseCoefficient(), 0.99999994, 1.0e-6); // 60 ms at the lowest rate taken, 1 Hz
    limiter.prepare (std::nan (""));
    EXPECT_TRUE (std::isfinite (limiter.getReleaseCoefficient()));

    juce::AudioBuffer<float> empty (2, 0);
    limiter.process (empty);
    EXPECT_EQ (limiter.getGain(), 1.0f);
}

// A broken signal upstream: each kind of non-finite sample comes out silent,
// on the block-at-once path (quiet, gain at rest) and sample by sample (a
// release under way), and leaves the gain as finite samples set it.
TEST (OutputLimiter, NonFiniteSamplesComeOutSilentAndLeaveTheGainAlone)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = { std::nanf (""), inf, -inf };

    for (const float bad : values)
        for (const bool releasing : { false, true })
        {
            SCOPED_TRACE (std::to_string (bad) + (releasing ? ", releasing" : ", at rest"));
            OutputLimiter limiter;
            limiter.prepare (rate);
            if (releasing)
            {
                // The spike pulls the gain to about 0.483, and the 53 samples after it recover
                // less than 2 percent of the reduction, so the next block starts mid-release.
                auto spike = sineBuffer (2, 64, 0.1f);
                spike.setSample (0, 10, 2.0f);
                limiter.process (spike);
            }
            const float gainBefore = limiter.getGain();

            auto buffer = sineBuffer (2, 256, 0.25f);
            auto clean = buffer;
            buffer.setSample (0, 100, bad);
            // Copied after the spike, so both limiters start from the same state and differ only
            // in the one bad sample.
            OutputLimiter reference (limiter);
            limiter.process (buffer);
            reference.process (clean);

            EXPECT_EQ (buffer.getSample (0, 100), 0.0f);
            // The silenced sample is the one permitted difference, so it is patched before the
            // full comparison.
            buffer.setSample (0, 100, clean.getSample (0, 100));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    ASSERT_EQ (buffer.getSample (c, i), clean.getSample (c, i)) << "channel " << c << ", sample " << i;
            EXPECT_EQ (limiter.getGain(), reference.getGain());
            // Confirms that the setup really produced the starting gain this case is meant to
            // cover.
            EXPECT_EQ (releasing, gainBefore < 1.0f);
        }
}

TEST (OutputLimiter, LimitingDoesNotAllocate)
{
    OutputLimiter limiter;
    limiter.prepare (rate);
    auto buffer = sineBuffer (2, 4096, 1.5f);

    // Armed only after prepare and the buffer's own allocation, so just process is measured. The
    // 1.5 amplitude makes it limit.
    AllocationCounter::arm();
    limiter.process (buffer);
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}
