/*
 * Checks the sample scans against references that are slower or known: JUCE's own range and
 * magnitude functions for two of them, a plain loop over absolute values for the third. Seeded
 * noise fills the data, and a loud sample, an infinity or a NaN is then planted at a chosen index.
 * Finite and infinite results are compared by value, and NaN results by their bits or with isnan.
 */
#include "Engine/SampleRange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
    // Values lie within plus or minus scale, and the same seed gives the same run again, so a
    // failure can be repeated from the length and seed it prints.
    std::vector<float> noise (int length, int seed, float scale)
    {
        juce::Random random (seed);
        std::vector<float> v ((size_t) length);
        for (auto& x : v)
            x = scale * (random.nextFloat() * 2.0f - 1.0f);
        return v;
    }

    // A NaN is unequal to itself, so EXPECT_EQ would fail on two matching NaN results; comparing
    // bytes also tells 0.0 from -0.0.
    bool sameBits (float a, float b)
    {
        return std::memcmp (&a, &b, sizeof a) == 0;
    }
}

// Lengths around the four-lane, sixteen-sample unrolling and JUCE's own split.
TEST (SampleRange, EqualsJuceRangeForEveryLengthAndAnyFiniteOrInfiniteData)
{
    const float inf = std::numeric_limits<float>::infinity();

    for (const int length : { 1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 100, 512, 1001 })
    {
        // Seed 1 leaves the noise finite. Seed 3 puts the infinity in the last sample, which for
        // length 17 is index 16, just past one sixteen-sample step.
        for (int seed = 1; seed <= 3; ++seed)
        {
            auto data = noise (length, seed * 100 + length, 1.7f);
            if (seed == 2)
                data[(size_t) (length / 2)] = -inf;
            if (seed == 3)
                data[(size_t) length - 1] = inf;

            const auto expected = juce::FloatVectorOperations::findMinAndMax (data.data(), length);
            const auto actual = findSampleRange (data.data(), length);
            EXPECT_EQ (actual.getStart(), expected.getStart()) << "length " << length << ", seed " << seed;
            EXPECT_EQ (actual.getEnd(), expected.getEnd()) << "length " << length << ", seed " << seed;
        }
    }
}

// A NaN makes JUCE's result depend on where it stands; the scan then gives
// exactly that result, so every decision on it stays as it was.
TEST (SampleRange, DataWithNaNGivesJucesOwnResultBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();

    for (const int length : { 1, 5, 16, 17, 40, 512 })
        for (const int at : { 0, 1, 3, 4, 15, 16, 21, 39, 300, 511 })
        {
            if (at >= length)
                continue;
            auto data = noise (length, at + 7, 0.9f);
            data[(size_t) at] = nan;

            const auto expected = juce::FloatVectorOperations::findMinAndMax (data.data(), length);
            const auto actual = findSampleRange (data.data(), length);
            EXPECT_TRUE (sameBits (actual.getStart(), expected.getStart())) << "length " << length << ", NaN at " << at;
            EXPECT_TRUE (sameBits (actual.getEnd(), expected.getEnd())) << "length " << length << ", NaN at " << at;
        }
}

TEST (SampleRange, MagnitudeIsTheBuffersOwnAndZeroForAClearedBuffer)
{
    juce::AudioBuffer<float> buffer (2, 200);
    const auto left = noise (200, 1, 0.3f), right = noise (200, 2, 0.001f);
    buffer.copyFrom (0, 0, left.data(), 200);
    buffer.copyFrom (1, 0, right.data(), 200);
    // Left noise stays within 0.3, so the full 200 samples must report 0.8 from a negative sample,
    // while the lengths up to 33 must not reach it.
    buffer.setSample (0, 123, -0.8f);

    for (int ch = 0; ch < 2; ++ch)
        for (const int n : { 1, 16, 33, 200 })
            EXPECT_EQ (findMagnitude (buffer, ch, n), buffer.getMagnitude (ch, 0, n)) << "channel " << ch << ", " << n;

    buffer.clear();
    EXPECT_EQ (findMagnitude (buffer, 0, 200), 0.0f);
}

// Lengths around the 8-, 16- and 32-sample steps of the vector scans.
TEST (SampleRange, PeakMagnitudeIsTheLargestMagnitudeAndNaNForARunHoldingOne)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // With length zero the null pointer must not be read.
    EXPECT_EQ (findPeakMagnitude (nullptr, 0), 0.0f);

    for (const int length : { 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 512, 1001 })
    {
        for (int seed = 1; seed <= 4; ++seed)
        {
            auto data = noise (length, seed * 31 + length, 1.3f);
            // The noise stays within 1.3, so the expected 2.5 can come only from the last sample
            // and only through its absolute value.
            if (seed == 2)
                data[(size_t) (length - 1)] = -2.5f;
            if (seed == 3)
                data[(size_t) (length / 2)] = -inf;

            float expected = 0.0f;
            for (const auto x : data)
                expected = std::max (expected, std::abs (x));
            EXPECT_EQ (findPeakMagnitude (data.data(), length), expected) << "length " << length << ", seed " << seed;

            // The NaN goes in after the reference was computed, because std::max (expected, NaN)
            // keeps expected and would hide it. Seed 4 sets the sign the other way, and seed 3
            // mostly leaves an infinity beside the NaN.
            data[(size_t) ((seed * 7) % length)] = seed == 4 ? -nan : nan;
            EXPECT_TRUE (std::isnan (findPeakMagnitude (data.data(), length))) << "length " << length << ", seed " << seed;
        }
    }
}
