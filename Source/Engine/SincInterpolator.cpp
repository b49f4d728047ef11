#include "Engine/SincInterpolator.h"

#include <cmath>
#include <cstdint>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Integer arithmetic gives fmod's result exactly below this magnitude.
constexpr double exactIntegers = 9.0e15;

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

            if (std::abs (d) < 1.0e-9)
                tap = cutoff / pi;
            else if (std::abs (d) < halfWidth)
                tap = std::sin (cutoff * d) / (pi * d)
                      * std::sin (pi * d / halfWidth) / (pi * d / halfWidth);

            row[j] = tap;
            sum += tap;
        }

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
} // namespace

const SincKernels& buildSincKernels() noexcept
{
    // The table lives in static storage (about 90 KB); a local static is
    // initialised exactly once even when several threads arrive together.
    static const SincKernels kernels = makeKernels();
    return kernels;
}

SincRead locateRead (const SincKernels& kernels, int length, double position, double rate) noexcept
{
    if (! std::isfinite (position))
        position = 0.0;

    const double whole = std::floor (position);
    const double fraction = position - whole;

    int64_t wrapped = whole >= 0.0 && whole < length ? (int64_t) whole
                      : std::abs (whole) < exactIntegers ? (int64_t) whole % length
                                                         : (int64_t) std::fmod (whole, (double) length);

    if (wrapped < 0)
        wrapped += length;

    SincRead read;
    read.index = (int) wrapped;

    if (fraction < 1.0e-6 || fraction > 0.999999)
    {
        if (fraction > 0.5 && ++read.index == length)
            read.index = 0;

        return read;
    }

    // Rounds half away from zero like lround: the scaled fraction is positive
    // and its distance to the integer below is exact.
    const double scaled = fraction * SincKernels::subPhases;
    auto subPhase = (int) scaled;

    if (scaled - subPhase >= 0.5)
        ++subPhase;

    if (subPhase == SincKernels::subPhases)
    {
        subPhase = 0;

        if (++read.index == length)
            read.index = 0;
    }

    const double speed = std::abs (rate);

    if (speed <= 1.0)
    {
        read.taps = SincKernels::shortTaps;
        read.kernel = kernels.shortTable[subPhase];
        return read;
    }

    int table = 4;

    if (speed <= 1.19)
        table = 1;
    else if (speed <= 1.41)
        table = 2;
    else if (speed <= 1.68)
        table = 3;

    read.taps = SincKernels::longTaps;
    read.kernel = kernels.longTables[table][subPhase];
    return read;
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
    if (samples == nullptr || length < 1)
        return 0.0f;

    return readAt (samples, length, locateRead (buildSincKernels(), length, position, rate));
}

double wrapPosition (double position, int length) noexcept
{
    // fmod's result is exact, and so is this sum of the whole and the fraction
    // for any position from 0 on.
    if (position >= 0.0 && position < exactIntegers && length > 0)
    {
        const double whole = std::floor (position);
        return (double) ((int64_t) whole % length) + (position - whole);
    }

    return std::fmod (position, (double) length);
}

double RingWrap::operator() (double position, int length) noexcept
{
    if (! (position >= 0.0 && position < exactIntegers && length > 0))
        return wrapPosition (position, length);

    const double whole = std::floor (position);
    const auto w = (int64_t) whole;

    // turnStart is a multiple of the length, so within the turn the remainder is w - turnStart.
    if (length != turnLength || w < turnStart || w - turnStart >= length)
    {
        turnStart = w - w % length;
        turnLength = length;
    }

    return (double) (w - turnStart) + (position - whole);
}

void wrapAdvance (int length, double& position, double delta) noexcept
{
    position += delta;

    if (length < 1 || ! std::isfinite (position))
    {
        position = 0.0;
        return;
    }

    while (position >= length)
        position -= length;

    while (position < 0.0)
        position += length;
}
