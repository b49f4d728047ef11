/*
 * Reads a ring buffer between its samples by summing 8 or 16 neighbours, weighted with one row of
 * a precomputed table. The tables are built once; locateRead turns a position and speed into an
 * index and a pointer to a row, and the functions here run the sum for that read. One channel, a
 * channel pair and four reads of a pair have separate loops that add the taps in the same order,
 * so batched values equal single ones. Reads whose taps run past either end of the buffer take a
 * slower wrapping loop.
 */
#include "Engine/SincInterpolator.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Integer arithmetic gives fmod's result exactly below this magnitude.
constexpr double exactIntegers = SincKernels::exactIntegers;

// Row p holds the weights for a read p / 256 of a sample past the index, so tap taps / 2 - 1 lies
// on the index itself. With 8 taps and p = 128 the distances run from -3.5 to 3.5, and taps 3 and
// 4 lie half a sample either side of the read.
template <int taps>
void fillKernel (float (&table)[SincKernels::subPhases][taps], double divisor) noexcept
{
    const double cutoff = pi / divisor;
    const double halfWidth = taps / 2;

    for (int p = 0; p < SincKernels::subPhases; ++p)
    {
        const double fraction = (double) p / (double) SincKernels::subPhases;
        double row[taps];
        double sum = 0.0;

        for (int j = 0; j < taps; ++j)
        {
            const double d = (double) j - halfWidth + 1.0 - fraction;
            double tap = 0.0;

            // At distance 0 both quotients would be 0 / 0; their limits are cutoff / pi and 1. Row
            // 0 meets this case at the tap on the index.
            if (std::abs (d) < 1.0e-9)
                tap = cutoff / pi;
            else if (std::abs (d) < halfWidth)
                tap = std::sin (cutoff * d) / (pi * d)
                      * std::sin (pi * d / halfWidth) / (pi * d / halfWidth);

            row[j] = tap;
            sum += tap;
        }

        // Dividing by the sum lets a constant signal pass at its own level whatever the sub-phase
        // or cutoff.
        const double scale = std::abs (sum) > 1.0e-9 ? 1.0 / sum : 1.0;

        for (int j = 0; j < taps; ++j)
            table[p][j] = (float) (row[j] * scale);
    }
}

SincKernels makeKernels() noexcept
{
    SincKernels k {};
    fillKernel<SincKernels::shortTaps> (k.shortTable, 1.0);

    for (int t = 0; t < SincKernels::numLongTables; ++t)
        fillKernel<SincKernels::longTaps> (k.longTables[t], SincKernels::longDivisors[t]);

    return k;
}

template <int taps>
float applyKernel (const float* samples, int length, int index, const float* kernel) noexcept
{
    const int first = index - taps / 2 + 1;
    float sum = 0.0f;

    if (first >= 0 && first + taps <= length)
    {
        const float* s = samples + first;

        for (int t = 0; t < taps; ++t)
            sum += s[t] * kernel[t];

        return sum;
    }

    // The remainder keeps the sign of first, so a negative one needs the length added: index 1
    // with 8 taps in 100 samples gives first = -2 and k = 98, and the taps read 98, 99, then 0 to
    // 5. A buffer shorter than the kernel is read round more than once.
    int k = first % length;

    if (k < 0)
        k += length;

    for (int t = 0; t < taps; ++t)
    {
        sum += samples[k] * kernel[t];

        if (++k == length)
            k = 0;
    }

    return sum;
}
template <int taps>
void applyKernelPair (const float* a, const float* b, int length, int index, const float* kernel,
                      float& outA, float& outB) noexcept
{
    const int first = index - taps / 2 + 1;
    float sumA = 0.0f;
    float sumB = 0.0f;

    if (first >= 0 && first + taps <= length)
    {
        const float* sa = a + first;
        const float* sb = b + first;

        for (int t = 0; t < taps; ++t)
        {
            sumA += sa[t] * kernel[t];
            sumB += sb[t] * kernel[t];
        }
    }
    else
    {
        int k = first % length;

        if (k < 0)
            k += length;

        for (int t = 0; t < taps; ++t)
        {
            sumA += a[k] * kernel[t];
            sumB += b[k] * kernel[t];

            if (++k == length)
                k = 0;
        }
    }

    outA = sumA;
    outB = sumB;
}
// Four reads of two channels at once, none wrapping: eight sums, each formed
// tap by tap exactly as applyKernelPair forms it.
template <int taps>
void applyKernelQuad (const float* a, const float* b, const SincRead* reads, float* outA, float* outB) noexcept
{
    // Each pointer goes to its read's first tap without a bounds check, so the four reads must
    // have passed isWhole with this tap count.
    const float* a0 = a + reads[0].index - taps / 2 + 1;
    const float* a1 = a + reads[1].index - taps / 2 + 1;
    const float* a2 = a + reads[2].index - taps / 2 + 1;
    const float* a3 = a + reads[3].index - taps / 2 + 1;
    const float* b0 = b + reads[0].index - taps / 2 + 1;
    const float* b1 = b + reads[1].index - taps / 2 + 1;
    const float* b2 = b + reads[2].index - taps / 2 + 1;
    const float* b3 = b + reads[3].index - taps / 2 + 1;
    const float* k0 = reads[0].kernel;
    const float* k1 = reads[1].kernel;
    const float* k2 = reads[2].kernel;
    const float* k3 = reads[3].kernel;
    float sa0 = 0.0f, sa1 = 0.0f, sa2 = 0.0f, sa3 = 0.0f;
    float sb0 = 0.0f, sb1 = 0.0f, sb2 = 0.0f, sb3 = 0.0f;

    for (int t = 0; t < taps; ++t)
    {
        sa0 += a0[t] * k0[t];
        sb0 += b0[t] * k0[t];
        sa1 += a1[t] * k1[t];
        sb1 += b1[t] * k1[t];
        sa2 += a2[t] * k2[t];
        sb2 += b2[t] * k2[t];
        sa3 += a3[t] * k3[t];
        sb3 += b3[t] * k3[t];
    }

    outA[0] = sa0; outA[1] = sa1; outA[2] = sa2; outA[3] = sa3;
    outB[0] = sb0; outB[1] = sb1; outB[2] = sb2; outB[3] = sb3;
}

// A read with another kernel length, or with taps 0 and so no kernel, fails here too, which keeps
// applyKernelQuad off rows of the wrong size.
bool isWhole (const SincRead& read, int taps, int length) noexcept
{
    const int first = read.index - taps / 2 + 1;
    return read.taps == taps && first >= 0 && first + taps <= length;
}
} // namespace

const SincKernels& buildSincKernels() noexcept
{
    // The table lives in static storage (about 90 KB); a local static is
    // initialised exactly once even when several threads arrive together.
    static const SincKernels kernels = makeKernels();
    return kernels;
}

void locateOutside (double position, int length, double& whole, int64_t& wrapped) noexcept
{
    whole = std::floor (position);
    // Below the limit the cast is exact; a far larger position would not fit int64_t, so fmod
    // takes over. Position -0.25 in 100 samples has floor -1 and index 99, which leaves locateRead
    // a fraction of 0.75.
    wrapped = std::abs (whole) < exactIntegers ? (int64_t) whole % length : (int64_t) std::fmod (whole, (double) length);

    if (wrapped < 0)
        wrapped += length;
}

float readAt (const float* samples, int length, const SincRead& read) noexcept
{
    if (read.taps == SincKernels::shortTaps)
        return applyKernel<SincKernels::shortTaps> (samples, length, read.index, read.kernel);

    if (read.taps == SincKernels::longTaps)
        return applyKernel<SincKernels::longTaps> (samples, length, read.index, read.kernel);

    return samples[read.index];
}

void readAtPair (const float* first, const float* second, int length, const SincRead& read,
                 float& firstValue, float& secondValue) noexcept
{
    if (read.taps == SincKernels::shortTaps)
        applyKernelPair<SincKernels::shortTaps> (first, second, length, read.index, read.kernel, firstValue, secondValue);
    else if (read.taps == SincKernels::longTaps)
        applyKernelPair<SincKernels::longTaps> (first, second, length, read.index, read.kernel, firstValue, secondValue);
    else
    {
        firstValue = first[read.index];
        secondValue = second[read.index];
    }
}

float readInterpolated (const float* samples, int length, double position, double rate) noexcept
{
    // locateRead needs a length of at least 1, so an empty buffer has to be turned away before it.
    if (samples == nullptr || length < 1)
        return 0.0f;

    return readAt (samples, length, locateRead (buildSincKernels(), length, position, rate));
}

double wrapPosition (double position, int length) noexcept
{
    // fmod's result is exact, and so is this sum of the whole and the fraction
    // for any position from 0 on.
    if (position >= 0.0 && position < SincKernels::exactIntegers && length > 0)
    {
        const double whole = std::floor (position);
        return (double) ((int64_t) whole % length) + (position - whole);
    }

    // fmod keeps the sign of the position, so -5.5 in a length of 4 gives -1.5, not a valid index.
    // A non-finite position or a length of 0 gives NaN.
    return std::fmod (position, (double) length);
}

void PairReadBatch::evaluate (const float* first, const float* second, int length) noexcept
{
    int i = 0;

    for (; i + 4 <= count; i += 4)
    {
        const SincRead* group = reads + i;
        // The quad loop runs one tap count without wrapping, so a single read that differs or
        // wraps sends its whole group through readAtPair.
        const auto all = [group, length] (int taps)
        {
            return isWhole (group[0], taps, length) && isWhole (group[1], taps, length)
                   && isWhole (group[2], taps, length) && isWhole (group[3], taps, length);
        };

        if (all (SincKernels::longTaps))
            applyKernelQuad<SincKernels::longTaps> (first, second, group, firstValues + i, secondValues + i);
        else if (all (SincKernels::shortTaps))
            applyKernelQuad<SincKernels::shortTaps> (first, second, group, firstValues + i, secondValues + i);
        else
            for (int j = i; j < i + 4; ++j)
                readAtPair (first, second, length, reads[j], firstValues[j], secondValues[j]);
    }

    // Handles the last one to three reads when count is not a multiple of four. The batch keeps
    // its reads and values until clear.
    for (; i < count; ++i)
        readAtPair (first, second, length, reads[i], firstValues[i], secondValues[i]);
}



