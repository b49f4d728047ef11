#include "UI/Chain/TraceComposer.h"

#include "UI/Chain/PolylineCoverage.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TRELLUM_TRACE_COMPOSER_SSE 1
#endif

// Eight pixels at a time where the processor has AVX2, chosen at run time.
#if TRELLUM_TRACE_COMPOSER_SSE && (defined(__GNUC__) || defined(__clang__))
 #include <immintrin.h>
 #define TRELLUM_TRACE_COMPOSER_AVX2 1
 #define TRELLUM_AVX2_CODE __attribute__ ((target ("avx2")))
#endif

namespace
{
// What each layer lets through at each level of its coverage; the newest
// trail and the core are the same stroke, so they share a table.
struct LayerTransmission
{
    std::array<float, 256> older, old, newest, glow;

    LayerTransmission()
    {
        const auto through = [] (juce::uint8 alpha, int level) { return 1.0f - (float) alpha * (float) level / (255.0f * 255.0f); };
        for (int level = 0; level < 256; ++level)
        {
            older[(size_t) level] = through (TraceComposer::trailAlphas[0], level);
            old[(size_t) level] = through (TraceComposer::trailAlphas[1], level);
            newest[(size_t) level] = through (TraceComposer::trailAlphas[2], level) * through (TraceComposer::coreAlpha, level);
            glow[(size_t) level] = through (TraceComposer::glowAlpha, level);
        }
    }
};

const LayerTransmission layers;

constexpr int narrow = PolylineCoverage::narrow, wide = PolylineCoverage::wide;

// What the five layers let through at pixel x of a row. Every path takes it
// one pixel at a time, from scalar table reads: gathered reads were no faster.
float passesAt (const juce::uint8* older, const juce::uint8* old, const juce::uint8* newest, int x) noexcept
{
    return layers.older[older[2 * x + narrow]] * layers.old[old[2 * x + narrow]] * layers.newest[newest[2 * x + narrow]]
         * layers.glow[newest[2 * x + wide]];
}

#if TRELLUM_TRACE_COMPOSER_AVX2
// Read once at load time, before any picture is composed.
const bool hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

// One channel of eight pixels, the one at `shift` in their 32 bits, by the
// scalar path's sums; returned at the same shift.
TRELLUM_AVX2_CODE __m256i blendChannel (__m256i below, int shift, __m256 accent, __m256 covered, __m256 through) noexcept
{
    const __m256 under = _mm256_cvtepi32_ps (_mm256_and_si256 (_mm256_srli_epi32 (below, shift), _mm256_set1_epi32 (0xff)));
    const __m256 sum = _mm256_add_ps (_mm256_mul_ps (covered, accent), _mm256_mul_ps (under, through));
    return _mm256_slli_epi32 (_mm256_cvttps_epi32 (_mm256_add_ps (sum, _mm256_set1_ps (0.5f))), shift);
}

// Composes eight pixels at a time while two more lie beyond them, and
// returns how many it composed. Each half of eight is packed to twelve bytes
// and goes out as sixteen, the last four landing on the two pixels after
// it, which are written after it.
TRELLUM_AVX2_CODE int composeEights (const juce::uint8* older, const juce::uint8* old, const juce::uint8* newest,
                                     const juce::PixelARGB* below, juce::PixelRGB* out, int count, float red, float green,
                                     float blue) noexcept
{
    const __m256 reds = _mm256_set1_ps (red), greens = _mm256_set1_ps (green), blues = _mm256_set1_ps (blue);
    const __m256i pack = _mm256_setr_epi8 (0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                           0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = 0;
    for (; x + 10 <= count; x += 8)
    {
        alignas (32) float passes[8];
        for (int i = 0; i < 8; ++i)
            passes[i] = passesAt (older, old, newest, x + i);
        const __m256 through = _mm256_load_ps (passes), covered = _mm256_sub_ps (_mm256_set1_ps (1.0f), through);
        const __m256i pixels = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (below + x));
        const __m256i composed = _mm256_or_si256 (_mm256_or_si256 (blendChannel (pixels, 0, blues, covered, through),
                                                                    blendChannel (pixels, 8, greens, covered, through)),
                                                  blendChannel (pixels, 16, reds, covered, through));
        const __m256i packed = _mm256_shuffle_epi8 (composed, pack);
        auto* at = reinterpret_cast<juce::uint8*> (out + x);
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (at), _mm256_castsi256_si128 (packed));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (at + 12), _mm256_extracti128_si256 (packed, 1));
    }
    return x;
}
#endif
}

TraceComposer::TraceComposer (juce::Colour accent) noexcept
    : red (accent.getRed()), green (accent.getGreen()), blue (accent.getBlue())
{
}

void TraceComposer::composeRow (const juce::uint8* olderPairs, const juce::uint8* oldPairs, const juce::uint8* newestPairs,
                                const juce::PixelARGB* below, juce::PixelRGB* out, int count) const noexcept
{
    int x = 0;
#if TRELLUM_TRACE_COMPOSER_AVX2
    if (hasAvx2)
        x = composeEights (olderPairs, oldPairs, newestPairs, below, out, count, red, green, blue);
#endif
#if TRELLUM_TRACE_COMPOSER_SSE
    // Four pixels at a time, a channel of the four in one register, by the
    // same sums as below. A grid pixel lies in memory as blue, green, red and
    // alpha on these targets, and a picture pixel as the first three. Each
    // pixel goes out as four bytes, the fourth landing on the next pixel,
    // which is written after it: the loop stops short of the row's last.
    const __m128 reds = _mm_set1_ps (red), greens = _mm_set1_ps (green), blues = _mm_set1_ps (blue);
    const __m128 one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128i low = _mm_set1_epi32 (0xff);
    for (; x + 4 < count; x += 4)
    {
        alignas (16) float passes[4];
        for (int i = 0; i < 4; ++i)
            passes[i] = passesAt (olderPairs, oldPairs, newestPairs, x + i);
        const __m128 through = _mm_load_ps (passes), covered = _mm_sub_ps (one, through);
        const __m128i pixels = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (below + x));
        const auto blend = [&] (__m128 accent, int shift)
        {
            const __m128 under = _mm_cvtepi32_ps (_mm_and_si128 (_mm_srli_epi32 (pixels, shift), low));
            const __m128 sum = _mm_add_ps (_mm_mul_ps (covered, accent), _mm_mul_ps (under, through));
            return _mm_slli_epi32 (_mm_cvttps_epi32 (_mm_add_ps (sum, half)), shift);
        };
        alignas (16) std::uint32_t composed[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (composed), _mm_or_si128 (_mm_or_si128 (blend (blues, 0), blend (greens, 8)), blend (reds, 16)));
        for (int i = 0; i < 4; ++i)
            std::memcpy (static_cast<void*> (out + x + i), composed + i, sizeof (std::uint32_t));
    }
#endif
    for (; x < count; ++x)
    {
        const float passes = passesAt (olderPairs, oldPairs, newestPairs, x);
        const float covered = 1.0f - passes;
        out[x].setARGB (0xff, (juce::uint8) (covered * red + below[x].getRed() * passes + 0.5f),
                        (juce::uint8) (covered * green + below[x].getGreen() * passes + 0.5f),
                        (juce::uint8) (covered * blue + below[x].getBlue() * passes + 0.5f));
    }
}
