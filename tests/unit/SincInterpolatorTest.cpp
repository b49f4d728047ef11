/*
 * Checks interpolated reads from a ring buffer, where a fractional position and a playback rate
 * pick a row of filter taps. The kernel tables are tested first, since later tests apply the same
 * tables by hand and compare the sums. Single reads are then checked for kernel choice, sub-phase
 * rounding, wrapping, accuracy and bad input. The paired and batched reads, the write-overlap test
 * and the incremental wrap are each held against a plainer calculation of the same answer.
 */
#include "Engine/SincInterpolator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586;

// The generator is seeded by the caller, so a given seed yields the same buffer on each run and a
// failing sample can be reproduced.
std::vector<float> noise (int length, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    std::vector<float> v ((size_t) length);

    for (auto& x : v)
        x = dist (rng);

    return v;
}

// Reference: the kernel applied by hand with modular indexing.
float applyByHand (const std::vector<float>& s, double position, const float* kernel, int taps)
{
    const auto length = (int) s.size();
    const auto i = (int) std::floor (position);
    float sum = 0.0f;

    for (int t = 0; t < taps; ++t)
    {
        // Tap t = taps / 2 - 1 lands on sample i, so 8 taps at position 100.3 cover samples 97 to
        // 104.
        int k = (i - taps / 2 + 1 + t) % length;

        // The remainder keeps the sign of a negative dividend and is smaller than length in
        // magnitude, so one addition is enough: in a ring of 5, index -3 becomes 2.
        if (k < 0)
            k += length;

        sum += s[(size_t) k] * kernel[t];
    }

    return sum;
}

// Peak output level of a sine of `cyclesPerSample` read between samples (integer
// positions return the stored sample unfiltered).
float readAmplitude (double cyclesPerSample, double rate)
{
    // The ring is far longer than the stretch that is read, so no tap reaches the seam, where the
    // sine would jump.
    const int length = 4096;
    std::vector<float> s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) std::sin (twoPi * cyclesPerSample * i);

    float peak = 0.0f;

    // Half-sample steps from 1000.25 keep the fraction at 0.25 or 0.75, so no read takes the
    // unfiltered whole-sample path. The rate only selects the kernel here; it does not set the
    // step.
    for (double pos = 1000.25; pos < 1200.0; pos += 0.5)
        peak = std::max (peak, std::abs (readInterpolated (s.data(), length, pos, rate)));

    return peak;
}
} // namespace

// A row that sums to one leaves a constant signal at its own level. Were the sums to differ
// between rows, the level would change with the fractional position.
TEST (SincInterpolator, EveryKernelRowSumsToOne)
{
    const auto& k = buildSincKernels();

    for (int p = 0; p < SincKernels::subPhases; ++p)
    {
        double sum = 0.0;

        for (float tap : k.shortTable[p])
            sum += tap;

        EXPECT_NEAR (sum, 1.0, 1.0e-6) << "8-tap row " << p;

        for (int t = 0; t < SincKernels::numLongTables; ++t)
        {
            sum = 0.0;

            for (float tap : k.longTables[t][p])
                sum += tap;

            EXPECT_NEAR (sum, 1.0, 1.0e-6) << "16-tap table " << t << " row " << p;
        }
    }
}

// At sub-phase zero the one non-zero tap is index 3 of 8 or 7 of 16, the tap that applyByHand
// places on sample i. Of the long tables only table 0 is held to this.
TEST (SincInterpolator, FullBandKernelsAreUnitImpulsesAtSubPhaseZero)
{
    const auto& k = buildSincKernels();

    for (int j = 0; j < SincKernels::shortTaps; ++j)
        EXPECT_NEAR (k.shortTable[0][j], j == SincKernels::shortTaps / 2 - 1 ? 1.0f : 0.0f, 1.0e-6f);

    for (int j = 0; j < SincKernels::longTaps; ++j)
        EXPECT_NEAR (k.longTables[0][0][j], j == SincKernels::longTaps / 2 - 1 ? 1.0f : 0.0f, 1.0e-6f);
}

TEST (SincInterpolator, IntegerPositionsReturnTheStoredSampleExactly)
{
    const auto s = noise (64, 1);

    for (double rate : { 0.5, 1.0, 1.3, 2.0 })
    {
        for (int i = 0; i < 64; ++i)
        {
            EXPECT_EQ (readInterpolated (s.data(), 64, i, rate), s[(size_t) i]);
            // Offsets of 5.0e-7 on either side must snap to the whole sample, even at rates above
            // 1 that otherwise filter. For i = 0 the lower offset is a negative position, so it
            // also exercises the wrap.
            EXPECT_EQ (readInterpolated (s.data(), 64, i + 5.0e-7, rate), s[(size_t) i]);
            EXPECT_EQ (readInterpolated (s.data(), 64, i - 5.0e-7, rate), s[(size_t) i]);
        }
    }

    // Whole turns of the ring, forwards and backwards, land on the same sample.
    EXPECT_EQ (readInterpolated (s.data(), 64, 64.0 * 3 + 7, 1.0), s[7]);
    EXPECT_EQ (readInterpolated (s.data(), 64, -64.0 + 7, 1.0), s[7]);
    // This position is 1.0e-7 below 64, so it snaps up to 64 and must then wrap to sample 0
    // instead of indexing one past the end.
    EXPECT_EQ (readInterpolated (s.data(), 64, 63.9999999, 1.0), s[0]);
}

TEST (SincInterpolator, RateChoosesTheKernel)
{
    const auto& k = buildSincKernels();
    const auto s = noise (256, 2);
    const double position = 100.3; // sub-phase round(0.3 * 256) = 77
    const int p = 77;

    struct Case { double rate; int table; }; // table -1: the 8-tap kernel
    // The rates sit close to the switching points: 1.0 still takes the short kernel and 1.0001
    // does not, 1.19 and 1.2 fall in different tables, and so do 1.68 and 1.7. Negative rates
    // choose by magnitude, so -2.0 takes the same table as 2.0.
    const Case cases[] = {
        { 0.25, -1 }, { 1.0, -1 }, { -1.0, -1 }, { 1.0001, 1 }, { 1.19, 1 }, { 1.2, 2 },
        { 1.41, 2 }, { 1.5, 3 }, { 1.68, 3 }, { 1.7, 4 }, { 2.0, 4 }, { 4.0, 4 }, { -2.0, 4 },
    };

    for (const auto& c : cases)
    {
        const float expected = c.table < 0 ? applyByHand (s, position, k.shortTable[p], SincKernels::shortTaps)
                                           : applyByHand (s, position, k.longTables[c.table][p], SincKernels::longTaps);
        EXPECT_FLOAT_EQ (readInterpolated (s.data(), 256, position, c.rate), expected) << "rate " << c.rate;
    }
}

TEST (SincInterpolator, SubPhaseRoundsAndCarriesIntoTheNextSample)
{
    const auto& k = buildSincKernels();
    const auto s = noise (128, 3);

    // 0.999 * 256 rounds to 256: sub-phase 0 of the next sample.
    EXPECT_FLOAT_EQ (readInterpolated (s.data(), 128, 40.999, 1.0),
                     applyByHand (s, 41.0, k.shortTable[0], SincKernels::shortTaps));
    // Half a sample is 0.5 * 256 = 128 exactly, so nothing carries and the read stays on sample
    // 40.
    EXPECT_FLOAT_EQ (readInterpolated (s.data(), 128, 40.5, 1.0),
                     applyByHand (s, 40.5, k.shortTable[128], SincKernels::shortTaps));
}

TEST (SincInterpolator, WrapsAroundTheEndOfTheRing)
{
    // Reading at length - 0.5 of a ring equals reading the rotated buffer in its middle.
    for (int length : { 5, 64 })
    {
        // Length 5 is shorter than either kernel, so the taps pass round the ring more than once
        // within a single read.
        const auto s = noise (length, 4);
        const int shift = length / 2;
        std::vector<float> rotated ((size_t) length);

        // Sample j of the ring moves to j + shift. With length 64 and shift 32, the read at 63.5
        // is compared with one at 31.5 in the rotated copy.
        for (int i = 0; i < length; ++i)
            rotated[(size_t) i] = s[(size_t) ((i + length - shift) % length)];

        // Rate 1.0 covers the 8-tap kernel and rate 2.0 a 16-tap one.
        for (double rate : { 1.0, 2.0 })
            EXPECT_NEAR (readInterpolated (s.data(), length, length - 0.5, rate),
                         readInterpolated (rotated.data(), length, length - 0.5 + shift - length, rate), 1.0e-6)
                << "length " << length << " rate " << rate;
    }
}

TEST (SincInterpolator, ReconstructsLowFrequenciesBetweenSamples)
{
    const int length = 2048;
    const double f = 0.02;
    std::vector<float> s ((size_t) length);

    for (int i = 0; i < length; ++i)
        s[(size_t) i] = (float) std::sin (twoPi * f * i);

    // The step of 0.113 is about 28.9 sub-phases, so the sweep visits many different kernel rows.
    // Rounding to a sub-phase shifts the position by at most 1/512 sample, about 2.5e-4 in a sine
    // this slow, which fits within the tolerance.
    for (double pos = 500.0; pos < 600.0; pos += 0.113)
        EXPECT_NEAR (readInterpolated (s.data(), length, pos, 1.0), std::sin (twoPi * f * pos), 2.0e-3) << pos;
}

TEST (SincInterpolator, FastReadsSuppressFrequenciesThatWouldAlias)
{
    // 0.45 cycles per sample read at double speed would fold down; the narrow
    // kernel removes it while the full-band kernel keeps most of it.
    EXPECT_GT (readAmplitude (0.45, 1.0), 0.3f);
    // At double speed 0.45 becomes 0.9 cycles per output sample, past the limit of 0.5, and would
    // fold to 0.1. The 0.05 tone becomes 0.1 and has to pass nearly unchanged.
    EXPECT_LT (readAmplitude (0.45, 2.0), 0.05f);
    EXPECT_GT (readAmplitude (0.05, 2.0), 0.95f);
}

TEST (SincInterpolator, BadInputGivesSilenceOrTheFirstSample)
{
    const auto s = noise (16, 5);
    EXPECT_EQ (readInterpolated (nullptr, 16, 3.5, 1.0), 0.0f);
    EXPECT_EQ (readInterpolated (s.data(), 0, 3.5, 1.0), 0.0f);
    // A position that is not finite falls back to sample 0, whereas missing data or an empty ring
    // gives zero.
    EXPECT_EQ (readInterpolated (s.data(), 16, std::nan (""), 1.0), s[0]);
    EXPECT_EQ (readInterpolated (s.data(), 16, HUGE_VAL, 1.0), s[0]);
    // For a NaN rate only a finite result is required, not a particular kernel.
    EXPECT_TRUE (std::isfinite (readInterpolated (s.data(), 16, 3.5, std::nan (""))));
}

// Positions inside the ring, at its ends (reads that wrap), on whole samples
// and past the ring (wrapped by the reader), at every kernel's rate.
TEST (SincInterpolator, PairedAndBatchedReadsGiveReadAtBitForBit)
{
    const int length = 1000;
    const auto left = noise (length, 11), right = noise (length, 12);
    const auto& kernels = buildSincKernels();
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> anywhere (-30.0, length + 30.0);

    std::vector<SincRead> reads;
    for (const double rate : { 0.6, 1.0, 1.1, 1.3, 1.5, 1.9 })
    {
        for (const double position : { 0.0, 3.25, 997.5, 999.9, 250.0, 1003.7, -2.4 })
            reads.push_back (locateRead (kernels, length, position, rate));
        for (int i = 0; i < 20; ++i)
            reads.push_back (locateRead (kernels, length, anywhere (rng), rate));
    }

    PairReadBatch batch;
    std::vector<SincRead> batched;
    // Compares each slot with a separate readAt by exact equality, then clears both lists together
    // so that slot n of the batch keeps matching batched[n].
    const auto checkBatch = [&]
    {
        batch.evaluate (left.data(), right.data(), length);
        for (size_t slot = 0; slot < batched.size(); ++slot)
        {
            EXPECT_EQ (batch.firstValue ((int) slot), readAt (left.data(), length, batched[slot]));
            EXPECT_EQ (batch.secondValue ((int) slot), readAt (right.data(), length, batched[slot]));
        }
        batch.clear();
        batched.clear();
    };

    for (size_t i = 0; i < reads.size(); ++i)
    {
        float first = 0.0f, second = 0.0f;
        readAtPair (left.data(), right.data(), length, reads[i], first, second);
        EXPECT_EQ (first, readAt (left.data(), length, reads[i])) << "read " << i;
        EXPECT_EQ (second, readAt (right.data(), length, reads[i])) << "read " << i;

        // Room is checked before a slot is taken. A slot is first filled through freeSlot and only
        // then counted by keep.
        if (! batch.hasRoomFor (1))
            checkBatch();
        batch.freeSlot (0) = reads[i];
        batch.keep();
        batched.push_back (reads[i]);
    }
    // The last batch is usually only partly full, and without this call its reads would go
    // unchecked.
    checkBatch();
}

TEST (SincInterpolator, ReadsAfterFindsEveryTapInTheRunAboutToBeWritten)
{
    const int length = 64;
    const auto& kernels = buildSincKernels();

    for (const double rate : { 0.8, 1.5 })
        for (double position = 0.0; position < length; position += 0.75)
        {
            const auto read = locateRead (kernels, length, position, rate);
            // A read with no taps returns one stored sample, so it counts as touching just its own
            // index.
            const int taps = read.taps > 0 ? read.taps : 1;
            const int lowest = read.taps > 0 ? read.index - read.taps / 2 + 1 : read.index;

            for (int writePos = 0; writePos < length; writePos += 3)
                for (const int span : { 1, 5, 32 })
                {
                    bool touches = false;
                    // Tries each tap against each written sample, the run being writePos + 1 to
                    // writePos + span. With 8 taps at index 10 the taps are 7 to 14, so a span of
                    // 1 touches them from writePos 6 but not from 14.
                    for (int t = 0; t < taps; ++t)
                        for (int w = 1; w <= span; ++w)
                            touches = touches || ((lowest + t) % length + length) % length == (writePos + w) % length;
                    EXPECT_EQ (readsAfter (read, length, writePos, span), touches)
                        << "position " << position << ", write " << writePos << ", span " << span;
                }
        }
}

TEST (SincInterpolator, RingWrapGivesWrapPositionAsThePositionMoves)
{
    RingWrap wrap;
    const int length = 5000;
    double position = 4990.5;
    // Mixes small moves, backward moves and jumps of many turns. Each step is a multiple of 0.25,
    // so the running sum stays exact in a double.
    const double steps[] = { 1.5, 2.0, 0.5, 7.25, 1.0, 4000.0, -3.0, 0.75, 12000.0, -9000.0, 1.0e6, 0.5 };

    for (int round = 0; round < 200; ++round)
    {
        position += steps[(size_t) round % std::size (steps)];
        EXPECT_EQ (wrap (position, length), wrapPosition (position, length)) << position;
        // One wrap object serves both lengths in turn, so its answer must not depend on the length
        // used in the call before.
        EXPECT_EQ (wrap (position, 4096), wrapPosition (position, 4096)) << position;
    }
}
