/*
 * Sizes, fills and copies circular audio recordings, maps a loop phase to a step cell, and scans
 * lane values for facts that hold over a whole pattern. No function keeps state between calls:
 * rings, write positions and phases come in as arguments, and moving them on is left to the
 * caller. swungCell is the base of uniformCell, which tests whether one cell serves a whole block;
 * both need the warp that laneWarp builds for the same cell count. summarise runs the scans over
 * one snapshot and stores their answers.
 */
#include "Engine/LaneBlock.h"

#include "Engine/SampleRange.h"
#include "Engine/ZeroPageBuffer.h"
#include "Patterns/LaneSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 // MSVC defines _M_X64 but not __SSE2__, so both are tested. Without either, the macro stays
 // undefined, counts as 0 in #if, and the plain loops are built.
 #define TRELLUM_LANE_SCAN_SSE 1
#endif

namespace LaneBlock
{
int allocateRecordingRing (juce::AudioBuffer<float>& ring, Platform::ZeroPages& pages, double sampleRate,
                           int maxBlockSize, int channels)
{
    // At 48000 Hz with blocks of 512 this gives 384000 + 512 + 4 = 384516 samples. A negative
    // block size counts as 0.
    const int length = std::max (8192, (int) std::ceil (8.0 * sampleRate) + std::max (maxBlockSize, 0) + 4);
    ZeroPageBuffer::allocate (ring, pages, std::max (channels, 1), length);
    return length;
}

float onePoleCoefficient (double sampleRate, double milliseconds) noexcept
{
    // The time constant in samples is held at 1 or more, so a zero time cannot divide by zero and
    // the result stays at or below about 0.632. 10 ms at 48000 Hz is 480 samples, which gives
    // about 0.0021.
    return (float) (1.0 - std::exp (-1.0 / std::max (sampleRate * milliseconds * 0.001, 1.0)));
}

SwingWarp laneWarp (int cells, float swing) noexcept
{
    return SwingWarp (cells, std::isfinite (swing) ? swing : 0.5f);
}

int swungCell (float phase, int cells, const SwingWarp& warp) noexcept
{
    const float warped = warp (phase);
    // A NaN or infinite warped phase reads cell 0. With 16 cells, a warped phase of 0.5 gives cell
    // 8, while 1.0 gives position 16, which the clamp below brings back to 15.
    const float position = (std::isfinite (warped) ? std::clamp (warped, 0.0f, 1.0f) : 0.0f) * (float) cells;
    return std::clamp ((int) std::floor (position), 0, cells - 1);
}

int uniformCell (double phase, double increment, int numSamples, int cells, const SwingWarp& warp) noexcept
{
    // The phase of the last sample, summed as the loops sum it. Between the two
    // ends the cell can only grow (swungCell is monotonic wherever the warp is),
    // so equal cells at both ends hold for every sample.
    double last = phase;

    for (int n = 1; n < numSamples; ++n)
    {
        // Repeated addition, not phase + n * increment, because the two can round differently and
        // put the last sample on the other side of a cell edge.
        last += increment;

        // Written as a negated comparison so that a NaN phase also returns -1.
        if (! (last < 1.0))
            return -1;
    }

    const int first = swungCell ((float) phase, cells, warp);
    return first == swungCell ((float) last, cells, warp) && warp.monotonicBetween ((float) phase, (float) last) ? first : -1;
}

void copyRecorded (const RingRecording& source, int sourceChannel, int skip, float* dest,
                   int destLength, int destEnd, int count) noexcept
{
    const int sourceLength = source.ring->getNumSamples();
    const float* from = source.ring->getReadPointer (sourceChannel);
    // C++ % keeps the sign of a negative index, so the length is added back. With end 10, skip 4,
    // count 20 and a length of 100, reading starts at -14, which becomes 86.
    auto wrap = [] (int index, int length) { index %= length; return index < 0 ? index + length : index; };
    int read = wrap (source.end - skip - count, sourceLength);
    int write = wrap (destEnd - count, destLength);

    while (count > 0)
    {
        // Each run stops at whichever ring ends first, so neither copy crosses an end. Reading 20
        // samples from index 86 of 100 takes 14, then 6 from index 0, if the destination does not
        // wrap sooner.
        const int run = std::min ({ count, sourceLength - read, destLength - write });
        std::copy (from + read, from + read + run, dest + write);
        count -= run;
        read = (read + run) % sourceLength;
        write = (write + run) % destLength;
    }
}

void writeToRing (juce::AudioBuffer<float>& ring, const juce::AudioBuffer<float>& buffer, int channels,
                  int writePos, int numSamples) noexcept
{
    const int length = ring.getNumSamples();
    const int count = std::min (numSamples, length);
    const int first = numSamples - count;
    // The skipped samples still move the start, so the newest sample lands where a full write
    // would leave it. With length 8, position 3 and 10 samples, 2 are skipped and writing starts
    // at 5: three samples up to the end, five from 0. The 64-bit sum cannot overflow.
    const auto start = (int) (((juce::int64) writePos + first) % length);

    for (int ch = 0; ch < channels; ++ch)
    {
        const float* in = buffer.getReadPointer (ch, first);
        float* dest = ring.getWritePointer (ch);
        const int head = std::min (count, length - start);
        std::copy (in, in + head, dest + start);
        std::copy (in + head, in + count, dest);
    }
}

// Built for PREFETCHW on x86, which CPUs without its feature flag run as a no-op.
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
__attribute__ ((target ("prfchw")))
#endif
void prefetchForWriting (const float* samples, int count) noexcept
{
   #if defined(__GNUC__) || defined(__clang__)
    // A 64-byte cache line holds 16 floats, so one hint covers 16 samples.
    constexpr int samplesPerLine = 64 / (int) sizeof (float);
    for (int i = 0; i < count; i += samplesPerLine)
        __builtin_prefetch (samples + i, 1, 3);
   #else
    juce::ignoreUnused (samples, count);
   #endif
}

namespace
{
    constexpr float largest = std::numeric_limits<float>::max();

   #if TRELLUM_LANE_SCAN_SSE
    // Four at a time through `test`, which returns a mask of the lanes that hit;
    // the last few values through `scalar`.
    template <typename Vector, typename Scalar>
    bool anyOf (const float* values, int count, Vector test, Scalar scalar) noexcept
    {
        // Hits are gathered without leaving early, so the vector loop has no branch on the data. A
        // count below 4 goes through `scalar` alone.
        int i = 0;
        __m128 hits = _mm_setzero_ps();
        for (; i + 4 <= count; i += 4)
            hits = _mm_or_ps (hits, test (_mm_loadu_ps (values + i)));
        bool hit = _mm_movemask_ps (hits) != 0;
        for (; i < count; ++i)
            hit = hit || scalar (values[i]);
        return hit;
    }

    __m128 absolute (__m128 v) noexcept
    {
        // -0.0f has only the sign bit set, so clearing that bit gives the magnitude and leaves a
        // NaN a NaN.
        return _mm_andnot_ps (_mm_set1_ps (-0.0f), v);
    }
   #else
    template <typename Vector, typename Scalar>
    bool anyOf (const float* values, int count, Vector, Scalar scalar) noexcept
    {
        bool hit = false;
        for (int i = 0; i < count; ++i)
            hit = hit || scalar (values[i]);
        return hit;
    }
   #endif
}

bool anyFiniteAtLeastHalf (const float* values, int count) noexcept
{
    // cmpge and cmple are false for NaN, and |inf| is above the largest float.
    return anyOf (values, count,
                 #if TRELLUM_LANE_SCAN_SSE
                  [] (__m128 v) { const auto a = absolute (v); return _mm_and_ps (_mm_cmpge_ps (a, _mm_set1_ps (0.5f)), _mm_cmple_ps (a, _mm_set1_ps (largest))); },
                 #else
                  nullptr,
                 #endif
                  [] (float v) { return std::isfinite (v) && std::abs (v) >= 0.5f; });
}

bool anyFiniteNotHalf (const float* values, int count) noexcept
{
    // Unlike the ordered comparisons, cmpneq is true for NaN, so the magnitude test is what keeps
    // both NaN and infinity out.
    return anyOf (values, count,
                 #if TRELLUM_LANE_SCAN_SSE
                  [] (__m128 v) { return _mm_and_ps (_mm_cmpneq_ps (v, _mm_set1_ps (0.5f)), _mm_cmple_ps (absolute (v), _mm_set1_ps (largest))); },
                 #else
                  nullptr,
                 #endif
                  [] (float v) { return std::isfinite (v) && v != 0.5f; });
}

bool anyAboveZero (const float* values, int count) noexcept
{
    return anyOf (values, count,
                 #if TRELLUM_LANE_SCAN_SSE
                  [] (__m128 v) { return _mm_cmpgt_ps (v, _mm_setzero_ps()); },
                 #else
                  nullptr,
                 #endif
                  [] (float v) { return v > 0.0f; });
}

bool allEqualFirst (const float* a, const float* b, const float* c, int count) noexcept
{
    int i = 0;
    bool equal = true;
   #if TRELLUM_LANE_SCAN_SSE
    // The first values are read before count is looked at, so each lane must hold at least one
    // value. A NaN there makes the result false, since it does not equal itself.
    const __m128 a0 = _mm_set1_ps (a[0]), b0 = _mm_set1_ps (b[0]), c0 = _mm_set1_ps (c[0]);
    // Starts with all bits set, so with fewer than four values the mask is still 0xf and the
    // scalar loop decides.
    __m128 same = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    for (; i + 4 <= count; i += 4)
        same = _mm_and_ps (same, _mm_and_ps (_mm_cmpeq_ps (_mm_loadu_ps (a + i), a0),
                                             _mm_and_ps (_mm_cmpeq_ps (_mm_loadu_ps (b + i), b0), _mm_cmpeq_ps (_mm_loadu_ps (c + i), c0))));
    equal = _mm_movemask_ps (same) == 0xf;
   #endif
    for (; i < count; ++i)
        equal = equal && a[i] == a[0] && b[i] == b[0] && c[i] == c[0];
    return equal;
}

LaneSummary summarise (const LaneSnapshot& snapshot) noexcept
{
    LaneSummary summary;
    // At least one cell, as allEqualFirst needs.
    summary.cells = std::clamp ((int) snapshot.stepCount, 1, LaneSnapshot::maxSteps);
    summary.pitchShifts = anyFiniteAtLeastHalf (snapshot.pitch, summary.cells);
    summary.timeMoves = anyFiniteNotHalf (snapshot.time, summary.cells);
    summary.grainSounds = anyAboveZero (snapshot.grain, summary.cells);
    // The three-lane scan serves a single lane by taking it three times.
    summary.grainAlike = allEqualFirst (snapshot.grain, snapshot.grain, snapshot.grain, summary.cells);
    summary.gateWidthPanAlike = allEqualFirst (snapshot.gate, snapshot.width, snapshot.pan, summary.cells);
    // Once all cells are alike, the first cell speaks for the rest.
    summary.gateWidthPanNeutral = summary.gateWidthPanAlike && snapshot.gate[0] == 1.0f && snapshot.width[0] == 1.0f
                                  && snapshot.pan[0] == 0.0f;
    return summary;
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples, const bool* silence) noexcept
{
    if (silence != nullptr)
        return *silence;

    // The loudest channel decides, so sound in one channel is enough to make the block not silent.
    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, findMagnitude (buffer, ch, numSamples));

    return peak < 1.0e-5f;
}
}
