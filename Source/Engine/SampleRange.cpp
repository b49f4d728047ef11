/*
 * Finds the peak or the range of a run of samples by keeping several vector accumulators, folding
 * them into one value and finishing the leftover samples one by one. The peak search works on the
 * samples' bits as integers, choosing AVX2 at run time where it can and SSE2 or plain code
 * elsewhere. The range search compares floats and watches for NaN separately. findMagnitude joins
 * the two: it takes the peak, and turns to the range only when the peak comes back as NaN.
 */
#include "Engine/SampleRange.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TRELLUM_SAMPLE_RANGE_SSE 1
#endif

#if TRELLUM_SAMPLE_RANGE_SSE && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 // Limited to these compilers because the code below uses their target attribute and CPU builtins.
 // This lets one function use AVX2 while the rest of the program is built for a lesser processor.
 #define TRELLUM_SAMPLE_RANGE_AVX2 1
#endif

namespace
{
    // Clears the sign bit, so a sample and its negative give the same bits.
    constexpr uint32_t magnitudeMask = 0x7fffffffu;

   #if TRELLUM_SAMPLE_RANGE_AVX2
    // Read once at load time, before any audio thread runs.
    const bool hasAvx2 = []
    {
        // Makes sure the processor data is filled in before the query, whatever the order of
        // static initialisation.
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();

    // The largest magnitude bits of the first `done` samples, 32 at a time.
    __attribute__ ((target ("avx2"))) uint32_t peakBitsAvx2 (const float* samples, int numSamples, int& done) noexcept
    {
        const __m256i mask = _mm256_set1_epi32 ((int) magnitudeMask);
        __m256i peak[4] = { _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256() };
        int i = 0;
        for (; i + 32 <= numSamples; i += 32)
            for (int k = 0; k < 4; ++k)
                peak[k] = _mm256_max_epu32 (peak[k], _mm256_and_si256 (_mm256_loadu_si256 ((const __m256i*) (samples + i + 8 * k)), mask));
        // Whole groups of eight left over go into the first accumulator. Of 45 samples, 32 and
        // then 8 are taken here, so `done` is 40 and the caller handles the last five.
        for (; i + 8 <= numSamples; i += 8)
            peak[0] = _mm256_max_epu32 (peak[0], _mm256_and_si256 (_mm256_loadu_si256 ((const __m256i*) (samples + i)), mask));

        const __m256i all = _mm256_max_epu32 (_mm256_max_epu32 (peak[0], peak[1]), _mm256_max_epu32 (peak[2], peak[3]));
        __m128i half = _mm_max_epu32 (_mm256_castsi256_si128 (all), _mm256_extracti128_si256 (all, 1));
        // Folds the upper half onto the lower, then neighbour onto neighbour, until the lowest
        // lane holds the maximum of all.
        half = _mm_max_epu32 (half, _mm_shuffle_epi32 (half, _MM_SHUFFLE (1, 0, 3, 2)));
        half = _mm_max_epu32 (half, _mm_shuffle_epi32 (half, _MM_SHUFFLE (2, 3, 0, 1)));
        done = i;
        return (uint32_t) _mm_cvtsi128_si32 (half);
    }
   #endif

   #if TRELLUM_SAMPLE_RANGE_SSE
    // The same, 16 at a time with SSE2: the masked bits fit a signed compare.
    uint32_t peakBitsSse2 (const float* samples, int numSamples, int& done) noexcept
    {
        const __m128i mask = _mm_set1_epi32 ((int) magnitudeMask);
        __m128i peak[4] = { _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128() };
        // SSE2 has no 32-bit unsigned maximum, so the comparison yields a mask of all ones or
        // zeros per lane that picks from a or b.
        const auto maxOf = [] (__m128i a, __m128i b)
        {
            const __m128i greater = _mm_cmpgt_epi32 (a, b);
            return _mm_or_si128 (_mm_and_si128 (greater, a), _mm_andnot_si128 (greater, b));
        };
        int i = 0;
        for (; i + 16 <= numSamples; i += 16)
            for (int k = 0; k < 4; ++k)
                peak[k] = maxOf (peak[k], _mm_and_si128 (_mm_loadu_si128 ((const __m128i*) (samples + i + 4 * k)), mask));

        __m128i all = maxOf (maxOf (peak[0], peak[1]), maxOf (peak[2], peak[3]));
        all = maxOf (all, _mm_shuffle_epi32 (all, _MM_SHUFFLE (1, 0, 3, 2)));
        all = maxOf (all, _mm_shuffle_epi32 (all, _MM_SHUFFLE (2, 3, 0, 1)));
        done = i;
        return (uint32_t) _mm_cvtsi128_si32 (all);
    }
   #endif
}

float findPeakMagnitude (const float* samples, int numSamples) noexcept
{
    // Zero bits are also 0.0f, which is what an empty run returns.
    uint32_t peak = 0;
    int i = 0;

   #if TRELLUM_SAMPLE_RANGE_AVX2
    // Either call sets `i` to the number of samples it covered, and the loop below goes on from
    // there; with no vector code it covers the whole run.
    if (hasAvx2)
        peak = peakBitsAvx2 (samples, numSamples, i);
    else
   #endif
   #if TRELLUM_SAMPLE_RANGE_SSE
        peak = peakBitsSse2 (samples, numSamples, i);
   #endif

    for (; i < numSamples; ++i)
    {
        uint32_t bits;
        // Copying the bytes reads the bits without breaking the aliasing rules.
        std::memcpy (&bits, samples + i, sizeof bits);
        peak = std::max (peak, bits & magnitudeMask);
    }

    float magnitude;
    // NaN bit patterns lie above infinity's once the sign is gone, so a single NaN in the run wins
    // the maximum and comes back as NaN.
    std::memcpy (&magnitude, &peak, sizeof magnitude);
    return magnitude;
}

juce::Range<float> findSampleRange (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return {};

    float lowest = samples[0];
    float highest = samples[0];
    // Minimum and maximum can drop a NaN depending on operand order, so the bounds alone would not
    // reveal one.
    bool sawNaN = false;
    int i = 0;

   #if TRELLUM_SAMPLE_RANGE_SSE
    constexpr int unroll = 16;
    if (numSamples >= unroll)
    {
        __m128 low[4], high[4];
        __m128 unordered = _mm_setzero_ps();
        for (int k = 0; k < 4; ++k)
        {
            // The first 16 samples seed the accumulators, which is why shorter runs skip this
            // block. A value compares unordered with itself only when it is NaN.
            low[k] = high[k] = _mm_loadu_ps (samples + 4 * k);
            unordered = _mm_or_ps (unordered, _mm_cmpunord_ps (low[k], low[k]));
        }

        for (i = unroll; i + unroll <= numSamples; i += unroll)
        {
            for (int k = 0; k < 4; ++k)
            {
                const __m128 v = _mm_loadu_ps (samples + i + 4 * k);
                low[k] = _mm_min_ps (low[k], v);
                high[k] = _mm_max_ps (high[k], v);
                unordered = _mm_or_ps (unordered, _mm_cmpunord_ps (v, v));
            }
        }

        const __m128 lowAll = _mm_min_ps (_mm_min_ps (low[0], low[1]), _mm_min_ps (low[2], low[3]));
        const __m128 highAll = _mm_max_ps (_mm_max_ps (high[0], high[1]), _mm_max_ps (high[2], high[3]));
        float lows[4], highs[4];
        _mm_storeu_ps (lows, lowAll);
        _mm_storeu_ps (highs, highAll);
        lowest = std::min ({ lows[0], lows[1], lows[2], lows[3] });
        highest = std::max ({ highs[0], highs[1], highs[2], highs[3] });
        sawNaN = _mm_movemask_ps (unordered) != 0;
    }
   #endif

    for (; i < numSamples; ++i)
    {
        const float v = samples[i];
        sawNaN = sawNaN || v != v;
        lowest = std::min (lowest, v);
        highest = std::max (highest, v);
    }

    // The bounds found so far are discarded and the whole run is scanned again.
    if (sawNaN)
        return juce::FloatVectorOperations::findMinAndMax (samples, numSamples);

    return { lowest, highest };
}

float findMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    // Infinity is not NaN and is returned here as the peak.
    if (const auto peak = findPeakMagnitude (buffer.getReadPointer (channel), numSamples); ! std::isnan (peak))
        return peak;

    const auto range = findSampleRange (buffer.getReadPointer (channel), numSamples);
    // Takes the larger of both bounds' magnitudes: a range of -0.8 to 0.5 gives 0.8.
    return juce::jmax (range.getStart(), -range.getStart(), range.getEnd(), -range.getEnd());
}
