#include "Engine/SampleRange.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TRELLUM_SAMPLE_RANGE_SSE 1
#endif

juce::Range<float> findSampleRange (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return {};

    float lowest = samples[0];
    float highest = samples[0];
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

    if (sawNaN)
        return juce::FloatVectorOperations::findMinAndMax (samples, numSamples);

    return { lowest, highest };
}

float findMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return 0.0f;

    const auto range = findSampleRange (buffer.getReadPointer (channel), numSamples);
    return juce::jmax (range.getStart(), -range.getStart(), range.getEnd(), -range.getEnd());
}
