/*
 * Sends constant or noise buffers through the ducker and checks the gain it applies; with an input
 * of 1 each output sample is the gain itself. Position in seconds, tempo and rate index give the
 * place in the cycle, and the curve gives the level there. renderPlaying moves the position on
 * with each block, while the held-clock test repeats one position. The ducker carries its gain
 * from call to call, so each case starts with a new one.
 */
#include "Engine/DuckingCurve.h"
#include "Engine/SidechainDucker.h"

#include "AllocationCounter.h"

#include "Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int quarterRate = 2; // "1/4": one beat per cycle

    // Runs the ducker block by block as the audio callback does while playing:
    // each block gets the transport position of its first sample.
    void renderPlaying (SidechainDucker& ducker, const DuckingCurve& curve, juce::AudioBuffer<float>& buffer,
                        int blockSize, double bpm, int rateIndex, float amount, bool enabled = true)
    {
        for (int done = 0; done < buffer.getNumSamples(); done += blockSize)
        {
            // The last block is shorter when the length isn't a multiple of the block size.
            const int length = std::min (blockSize, buffer.getNumSamples() - done);
            // The view points into the buffer's own samples, so the ducker changes the caller's
            // buffer in place.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), done, length);
            ducker.process (curve, view, done / rate, rate, bpm, enabled, rateIndex, amount);
        }
    }
}

TEST (SidechainDucker, DipsAndRecoversOnEveryBeat)
{
    const DuckingCurve curve;
    SidechainDucker ducker;
    auto buffer = Signals::constantBuffer (2, 48000 * 2, 1.0f);
    renderPlaying (ducker, curve, buffer, 512, 120.0, quarterRate, 1.0f);

    const int beat = 24000; // 0.5 s at 120 BPM
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (k);
        const int start = k * beat;

        // Silent through the first 1 % of the cycle (after the fast fall at the very start).
        for (int i = start + 100; i < start + 240; ++i)
            ASSERT_LT (buffer.getSample (0, i), 1.0e-4f) << i;

        // A quarter into the cycle the gain is partway back up; from the middle it is at unity.
        // Reading both channels shows that they get the same gain.
        EXPECT_NEAR (buffer.getSample (0, start + beat / 4), 0.474f, 0.01f);
        EXPECT_NEAR (buffer.getSample (1, start + beat / 2 + 10), 1.0f, 1.0e-4f);
        // Still at unity 200 samples before the beat and below half at 20 samples, so the fall
        // happens between the two.
        EXPECT_NEAR (buffer.getSample (0, start + beat - 200), 1.0f, 1.0e-4f);
        // The dip back down before the next beat.
        EXPECT_LT (buffer.getSample (0, start + beat - 20), 0.5f);
    }
}

TEST (SidechainDucker, RatesSetTheCycle)
{
    const DuckingCurve curve;

    struct Case { int rateIndex; int cycleSamples; };
    // At 120 BPM a beat is 24000 samples. Index 0 spans four beats, 96000 samples, and each
    // further index halves that down to 12000 at index 3. Indices outside 0 to 3 take the nearest
    // end.
    const Case cases[] = { { -2, 96000 }, { 0, 96000 }, { 1, 48000 }, { 2, 24000 }, { 3, 12000 }, { 9, 12000 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rateIndex);
        SidechainDucker ducker;
        auto buffer = Signals::constantBuffer (1, c.cycleSamples * 2, 1.0f);
        renderPlaying (ducker, curve, buffer, 480, 120.0, c.rateIndex, 1.0f);

        // Ducked at the start of the second cycle, unity at its middle.
        EXPECT_LT (buffer.getSample (0, c.cycleSamples + 110), 1.0e-3f);
        EXPECT_NEAR (buffer.getSample (0, c.cycleSamples + c.cycleSamples / 2 + 100), 1.0f, 1.0e-3f);
    }

    // A tempo that is not usable counts as 120 BPM.
    SidechainDucker ducker;
    auto buffer = Signals::constantBuffer (1, 48000, 1.0f);
    renderPlaying (ducker, curve, buffer, 480, std::numeric_limits<double>::quiet_NaN(), quarterRate, 1.0f);
    // 120 BPM puts the second quarter-note cycle at sample 24000; 110 samples later the fall is
    // over.
    EXPECT_LT (buffer.getSample (0, 24000 + 110), 1.0e-3f);
}

TEST (SidechainDucker, NoEffectPassesAudioBitExact)
{
    const DuckingCurve curve;
    const auto input = Signals::noiseBuffer (2, 48000, 7);

    {
        SidechainDucker ducker;
        auto output = input;
        renderPlaying (ducker, curve, output, 512, 120.0, quarterRate, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "amount 0, sample " << i;
    }

    {
        SidechainDucker ducker;
        auto ducked = Signals::constantBuffer (2, 100, 1.0f);
        // Pulls the gain down first. The disabled run below must then match from its very first
        // sample, so the gain has to jump to 1 and not glide there.
        ducker.process (curve, ducked, 0.0, rate, 120.0, true, quarterRate, 1.0f);
        ASSERT_LT (ducker.getGain(), 0.5f);

        auto output = input;
        renderPlaying (ducker, curve, output, 512, 120.0, quarterRate, 1.0f, false);
        EXPECT_EQ (ducker.getGain(), 1.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "disabled, sample " << i;
    }

    // Unusable sample rates and empty buffers change nothing.
    SidechainDucker ducker;
    auto output = input;
    ducker.process (curve, output, 0.0, 0.0, 120.0, true, quarterRate, 1.0f);
    ducker.process (curve, output, 0.0, std::numeric_limits<double>::infinity(), 120.0, true, quarterRate, 1.0f);
    juce::AudioBuffer<float> empty (2, 0);
    ducker.process (curve, empty, 0.0, rate, 120.0, true, quarterRate, 1.0f);
    // Position 0 would pull the gain down, so a gain still at 1 shows that none of the three calls
    // got as far as ducking.
    EXPECT_EQ (ducker.getGain(), 1.0f);
    EXPECT_EQ (output.getSample (0, 0), input.getSample (0, 0));
}

TEST (SidechainDucker, HeldClockHoldsTheGain)
{
    const DuckingCurve curve;

    // Never played: held at position 0, the output stays silent.
    {
        SidechainDucker ducker;
        for (int block = 0; block < 8; ++block)
        {
            auto buffer = Signals::constantBuffer (2, 512, 1.0f);
            ducker.process (curve, buffer, 0.0, rate, 120.0, true, quarterRate, 1.0f, false);
            // Only the first block may take 100 samples to fall from unity. Later blocks must be
            // silent from their first sample, as the gain carries over.
            for (int i = block == 0 ? 100 : 0; i < 512; ++i)
                ASSERT_LT (buffer.getSample (0, i), 1.0e-6f) << block << " " << i;
        }
    }

    // Held 10 samples before a duck: every block is steady at the held phase's
    // level; nothing restarts at the block rate.
    struct Case { double seconds; float level; };
    // 0.125 s is a quarter of the half-second cycle, the same point as in the beat test. A level
    // of -1 means that the expected value is taken from the curve.
    const Case cases[] = { { 0.125, 0.474f }, { 0.5 - 10.0 / rate, -1.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.seconds);
        SidechainDucker ducker;
        // Dividing by the 0.5 s cycle gives the phase: 10 samples before the beat is about 0.9996.
        const float expected = c.level >= 0.0f ? c.level : curve.valueAt (std::fmod (c.seconds / 0.5, 1.0));

        for (int block = 0; block < 40; ++block)
        {
            auto buffer = Signals::constantBuffer (1, 512, 1.0f);
            ducker.process (curve, buffer, c.seconds, rate, 120.0, true, quarterRate, 1.0f, false);

            // The first 20 blocks, about 0.21 s, give the gain time to settle.
            if (block < 20)
                continue;
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (buffer.getSample (0, i), expected, 0.002f) << block << " " << i;
        }
    }
}

TEST (SidechainDucker, RenderingDoesNotAllocate)
{
    const DuckingCurve curve;
    SidechainDucker ducker;
    auto buffer = Signals::noiseBuffer (2, 8192, 7);

    // Armed only after the curve, ducker and buffer exist, so their own allocations don't count.
    AllocationCounter::arm();
    ducker.process (curve, buffer, 0.3, rate, 128.0, true, 3, 0.7f);
    // The same position again with the clock held, so both the playing and the held case are
    // covered.
    ducker.process (curve, buffer, 0.3, rate, 128.0, true, 3, 0.7f, false);
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
}
