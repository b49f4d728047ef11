#include "UI/Chain/PolylineCoverage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TRELLUM_POLYLINE_COVERAGE_SSE 1
#endif

// Code for the processors that have them is built a second and third time in
// the VEX and AVX-512 encodings, and chosen at run time.
#if TRELLUM_POLYLINE_COVERAGE_SSE && (defined(__GNUC__) || defined(__clang__))
 #define TRELLUM_POLYLINE_COVERAGE_AVX 1
 #define TRELLUM_AVX512_CODE __attribute__ ((target ("avx512f,avx512bw,avx512vl,avx512vbmi")))
 #include <immintrin.h>
#endif

namespace
{
#if TRELLUM_POLYLINE_COVERAGE_AVX
// Read once at load time, before any coverage is drawn.
const bool hasAvx = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx") != 0;
}();

// AVX-512 with its byte permutes, and its masked forms of 128 and 256 bits.
const bool hasAvx512 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512vl")
           && __builtin_cpu_supports ("avx512vbmi");
}();
#endif

// How far beyond its half width a stroke can touch a pixel's centre: half the
// pixel's width seen along a diagonal.
constexpr float fringe = 0.7072f;

// Table resolution: slopes (the shorter over the longer side) in steps of
// 1/64, crossings of a row in steps of 1/64 pixel, distances from a round
// end in steps of 1/64 pixel.
constexpr int slopeSteps = 64;
constexpr int crossingSteps = 64;
constexpr int distanceSteps = 64;
// A disc's levels as bytes, for looking them up by byte permutes, where it
// has no more steps than this.
constexpr int discByteSteps = 128;

// A row's table entry spans at most this many pixels: both half widths are
// held to what it reaches at the steepest angle (about 10 pixels).
constexpr int maxLanes = 32;
constexpr float maxHalfWidth = (float) (maxLanes / 2) / 1.4143f - fringe - 0.5f;

// A pixel's share on one side of an edge at the segment's angle, as a
// function of the edge's position across the pixel: the integral of the
// pixel's width profile along the segment's normal, a trapezoid running from 0
// to `across` = short + long with flat top between `short` and `long`
// (|sin| and |cos| of the angle, the larger being `long`). With r(x) =
// max(x, 0)^2 and x held within 0 to `across`, the share at x is (x^2
// - r(x - short) - r(x - long)) / (2 short long): the exact area.
struct PixelProfile
{
    float shortSide, longSide, across, inverseArea;

    explicit PixelProfile (float dx, float dy) noexcept
    {
        const float length = std::sqrt (dx * dx + dy * dy);
        const float a = length > 0.0f ? std::abs (dx) / length : 1.0f;
        const float b = length > 0.0f ? std::abs (dy) / length : 0.0f;
        // A sliver of a short side keeps the formula finite for lines along the axes.
        shortSide = juce::jmax (juce::jmin (a, b), 1.0f / 1024.0f);
        longSide = juce::jmax (a, b);
        across = shortSide + longSide;
        inverseArea = 1.0f / (2.0f * shortSide * longSide);
    }

    float share (float x) const noexcept
    {
        const auto rampSquared = [] (float v) { return v > 0.0f ? v * v : 0.0f; };
        x = juce::jlimit (0.0f, across, x);
        return (x * x - rampSquared (x - shortSide) - rampSquared (x - longSide)) * inverseArea;
    }

    // The level of a pixel whose centre lies `distance` from the middle of a band of the half width.
    juce::uint8 level (float distance, float halfWidth) const noexcept
    {
        const float centre = across * 0.5f - distance;
        const float covered = share (centre + halfWidth) - share (centre - halfWidth);
        return (juce::uint8) juce::jlimit (0, 255, (int) (covered * 255.0f + 0.5f));
    }
};

// Floor and ceiling by truncation: the library's rounding calls would cost
// more than the pixels of a short segment. Finite coordinates only, held to
// where truncation floors and an int holds the result.
constexpr float guard = 64.0f;
float heldToGrid (float v) noexcept { return juce::jlimit (-guard, 1.0e6f, v); }
int floorAbove (float v) noexcept { return (int) (heldToGrid (v) + guard) - (int) guard; }
int ceilAbove (float v) noexcept
{
    const int floor = floorAbove (v);
    return (float) floor < heldToGrid (v) ? floor + 1 : floor;
}

// The nearest integer, ties to even as std::lrint rounds, without its library call.
int nearestInt (float v) noexcept
{
#if TRELLUM_POLYLINE_COVERAGE_SSE
    return _mm_cvtss_si32 (_mm_set_ss (v));
#else
    return (int) std::lrint (v);
#endif
}

#if TRELLUM_POLYLINE_COVERAGE_AVX
// GCC 12's AVX-512 intrinsics pass an undefined vector where their masked
// forms take one, and then warn that it is undefined.
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// The levels of sixteen steps, one in each byte of `index`, in a profile of
// `discByteSteps` levels: one byte permute looks up all of them.
TRELLUM_AVX512_CODE __m128i lookUpLevels (const juce::uint8* profile, __m128i index) noexcept
{
    const __m512i levels = _mm512_permutex2var_epi8 (_mm512_loadu_si512 (profile), _mm512_zextsi128_si512 (index),
                                                     _mm512_loadu_si512 (profile + discByteSteps / 2));
    return _mm512_castsi512_si128 (levels);
}

// Raises a block of 4 by 4 pairs, `pitch` bytes from row to row, to the larger
// of two profiles' levels at each pixel's step. The block's top row is grid
// row `topRow`, and its first column's centre lies `left` across from the disc's
// centre. The sixteen distances and steps go as coverDisc's four at a time
// do, operation for operation, so the steps are the same; each is less than
// `discByteSteps`. A profile is its narrow levels, then its wide ones.
TRELLUM_AVX512_CODE void raiseDiscBlock (juce::uint8* at, int pitch, float left, int topRow, float centreY, int lastStep,
                                         const juce::uint8* profile, const juce::uint8* otherProfile) noexcept
{
    // Pixel i of the block lies in column i % 4 and row i / 4.
    const __m512 dx = _mm512_add_ps (_mm512_set1_ps (left), _mm512_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 2.0f, 3.0f,
                                                                            0.0f, 1.0f, 2.0f, 3.0f, 0.0f, 1.0f, 2.0f, 3.0f));
    const __m512i rows = _mm512_add_epi32 (_mm512_set1_epi32 (topRow), _mm512_setr_epi32 (0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3));
    const __m512 dy = _mm512_sub_ps (_mm512_add_ps (_mm512_cvtepi32_ps (rows), _mm512_set1_ps (0.5f)), _mm512_set1_ps (centreY));
    const __m512 distance = _mm512_sqrt_ps (_mm512_add_ps (_mm512_mul_ps (dx, dx), _mm512_mul_ps (dy, dy)));
    const __m512 step = _mm512_min_ps (_mm512_add_ps (_mm512_mul_ps (distance, _mm512_set1_ps ((float) distanceSteps)), _mm512_set1_ps (0.5f)),
                                       _mm512_set1_ps ((float) lastStep));
    const __m128i steps = _mm512_cvtepi32_epi8 (_mm512_cvttps_epi32 (step));
    const __m128i narrow = _mm_max_epu8 (lookUpLevels (profile, steps), lookUpLevels (otherProfile, steps));
    const __m128i wide = _mm_max_epu8 (lookUpLevels (profile + discByteSteps, steps),
                                       lookUpLevels (otherProfile + discByteSteps, steps));
    const __m128i pairs[] = { _mm_unpacklo_epi8 (narrow, wide), _mm_unpackhi_epi8 (narrow, wide) };
    for (int r = 0; r < 4; ++r, at += pitch)
    {
        const __m128i row = (r & 1) != 0 ? _mm_unpackhi_epi64 (pairs[r / 2], pairs[r / 2]) : pairs[r / 2];
        auto* out = reinterpret_cast<__m128i*> (at);
        _mm_storel_epi64 (out, _mm_max_epu8 (_mm_loadl_epi64 (out), row));
    }
}

// As raiseLanes below: the lanes' tests give a mask of pairs, a pair being 16
// bits, that loads only the pairs kept.
template <int lanes>
TRELLUM_AVX512_CODE void raiseLanesMasked (juce::uint8* out, const juce::uint8* entry, float along, float perLane, float end) noexcept
{
    for (int block = 0; block < 2 * lanes; block += 16)
    {
        const __m256 lane = _mm256_add_ps (_mm256_setr_ps (0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f), _mm256_set1_ps ((float) (block / 2)));
        const __m256 position = _mm256_add_ps (_mm256_set1_ps (along), _mm256_mul_ps (lane, _mm256_set1_ps (perLane)));
        const __mmask8 keep = _mm256_mask_cmp_ps_mask (_mm256_cmp_ps_mask (position, _mm256_setzero_ps(), _CMP_GE_OQ), position,
                                                       _mm256_set1_ps (end), _CMP_LE_OQ);
        auto* at = reinterpret_cast<__m128i*> (out + block);
        _mm_storeu_si128 (at, _mm_max_epu8 (_mm_loadu_si128 (at), _mm_maskz_loadu_epi16 (keep, entry + block)));
    }
}
 #pragma GCC diagnostic pop
#endif

// Raises the level pairs of `lanes` pixels (a multiple of 8) to an entry's,
// all of them or only the lanes l where 0 <= along + l * perLane <= end.
#if TRELLUM_POLYLINE_COVERAGE_SSE
template <int lanes>
void raise (juce::uint8* out, const juce::uint8* entry) noexcept
{
    for (int block = 0; block < 2 * lanes; block += 16)
    {
        auto* at = reinterpret_cast<__m128i*> (out + block);
        _mm_storeu_si128 (at, _mm_max_epu8 (_mm_loadu_si128 (at), _mm_loadu_si128 (reinterpret_cast<const __m128i*> (entry + block))));
    }
}

template <int lanes>
void raiseLanes (juce::uint8* out, const juce::uint8* entry, float along, float perLane, float end) noexcept
{
#if TRELLUM_POLYLINE_COVERAGE_AVX
    if (hasAvx512)
    {
        raiseLanesMasked<lanes> (out, entry, along, perLane, end);
        return;
    }
#endif
    // Four lanes' tests, packed two and two, give the masks of eight pairs.
    const __m128 alongAt = _mm_set1_ps (along), perLaneAt = _mm_set1_ps (perLane), zero = _mm_setzero_ps(), endAt = _mm_set1_ps (end);
    for (int block = 0; block < 2 * lanes; block += 16)
    {
        const __m128 lane = _mm_add_ps (_mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f), _mm_set1_ps ((float) (block / 2)));
        const __m128 first = _mm_add_ps (alongAt, _mm_mul_ps (lane, perLaneAt));
        const __m128 second = _mm_add_ps (alongAt, _mm_mul_ps (_mm_add_ps (lane, _mm_set1_ps (4.0f)), perLaneAt));
        const __m128 keepFirst = _mm_and_ps (_mm_cmpge_ps (first, zero), _mm_cmple_ps (first, endAt));
        const __m128 keepSecond = _mm_and_ps (_mm_cmpge_ps (second, zero), _mm_cmple_ps (second, endAt));
        const __m128i keep = _mm_packs_epi32 (_mm_castps_si128 (keepFirst), _mm_castps_si128 (keepSecond));
        const __m128i levels = _mm_and_si128 (keep, _mm_loadu_si128 (reinterpret_cast<const __m128i*> (entry + block)));
        auto* at = reinterpret_cast<__m128i*> (out + block);
        _mm_storeu_si128 (at, _mm_max_epu8 (_mm_loadu_si128 (at), levels));
    }
}

#else
template <int lanes>
void raise (juce::uint8* out, const juce::uint8* entry) noexcept
{
    for (int i = 0; i < 2 * lanes; ++i)
        out[i] = std::max (out[i], entry[i]);
}

template <int lanes>
void raiseLanes (juce::uint8* out, const juce::uint8* entry, float along, float perLane, float end) noexcept
{
    for (int lane = 0; lane < lanes; ++lane)
        if (const float position = along + (float) lane * perLane; position >= 0.0f && position <= end)
            for (int i = 2 * lane; i < 2 * lane + 2; ++i)
                out[i] = std::max (out[i], entry[i]);
}

#endif

// The row entry of a crossing in 1/16384 pixel, among a slope's `entries`:
// the six bits beneath its column.
template <int lanes, typename Crossing>
const juce::uint8* entryAt (const juce::uint8* entries, Crossing crossing) noexcept
{
    return entries + (crossing >> 8 & (crossingSteps - 1)) * 2 * lanes;
}

// The body rows of a segment that stays within the grid: `count` rows of
// `pitch` bytes in the grid at `levels`, the first at `position`. A row's
// crossing is in 1/16384 pixel, its top bits the column and the next six the
// entry. The position holds row and column at once: its top bits count pixel
// pairs from the grid's start (a row's pitch is a whole number of them), so a
// row takes one shift for its address and the bits beneath still pick its
// entry. Raising is idempotent, so the rows go in blocks of four, the last
// block overlapping the one before it.
template <int lanes>
void raiseBody (juce::uint8* levels, std::int64_t position, int pitch, int step, int count, const juce::uint8* entries) noexcept
{
    const std::int64_t advance = ((std::int64_t) (pitch / 2) << 14) + step;
    const auto raiseRow = [levels, entries] (std::int64_t at)
    {
        raise<lanes> (levels + 2 * (at >> 14), entryAt<lanes> (entries, at));
    };
    if (count < 4)
    {
        for (int i = 0; i < count; ++i, position += advance)
            raiseRow (position);
        return;
    }
    const auto raiseFour = [&] (std::int64_t from)
    {
        raiseRow (from);
        raiseRow (from + advance);
        raiseRow (from + 2 * advance);
        raiseRow (from + 3 * advance);
    };
    const std::int64_t last = position + (count - 4) * advance;
    for (; position < last; position += 4 * advance)
        raiseFour (position);
    raiseFour (last);
}

// Clips a segment to a rectangle (Liang and Barsky); false when none of it lies inside.
bool clip (juce::Point<float>& a, juce::Point<float>& b, juce::Rectangle<float> box) noexcept
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    float t0 = 0.0f, t1 = 1.0f;
    const auto edge = [&t0, &t1] (float p, float q)
    {
        if (p == 0.0f)
            return q >= 0.0f;
        const float r = q / p;
        if (p < 0.0f)
        {
            if (r > t1)
                return false;
            t0 = std::max (t0, r);
        }
        else
        {
            if (r < t0)
                return false;
            t1 = std::min (t1, r);
        }
        return true;
    };
    if (! (edge (-dx, a.x - box.getX()) && edge (dx, box.getRight() - a.x) && edge (-dy, a.y - box.getY())
           && edge (dy, box.getBottom() - a.y)))
        return false;
    const auto start = a;
    a = start + juce::Point<float> (dx, dy) * t0;
    b = start + juce::Point<float> (dx, dy) * t1;
    return true;
}
}

// The levels of a pair of widths. A row entry holds, for a segment of one
// slope crossing a row's centre line at one position within a pixel, the
// level pairs of the `lanes` pixels about the crossing; a disc entry the
// pair of a round end's pixel by its distance from the end.
struct PolylineCoverage::Tables
{
    float narrowHalf, wideHalf, reach;
    int lanes, half, discSteps;
    std::vector<juce::uint8> rows;
    // The narrow level in the low byte and the wide one in the high byte, as
    // a pair lies in the grid.
    std::vector<std::uint16_t> discs;
    // How many rows either side of its crossing a row's reach spans along a
    // segment of each slope: at the steepest angle that rounds to the slope,
    // so never less than at the segment's own.
    std::array<float, slopeSteps + 1> spreads;
    // Rows about an end whose reach can pass it, at any slope.
    int endRows = 0;
    // The discs again, where they have at most `discByteSteps` steps: for each
    // slope, that many narrow levels, then as many wide ones.
    std::vector<juce::uint8> discBytes;

    Tables (float narrowHalfWidth, float wideHalfWidth)
        : narrowHalf (narrowHalfWidth), wideHalf (wideHalfWidth), reach (wideHalfWidth + fringe)
    {
        // The pixels a row reaches lie within reach * sqrt (1 + slope^2) of the crossing.
        const int side = (int) std::ceil (reach * 1.4143f - 0.5f);
        lanes = 2 * side + 2 <= 8 ? 8 : 2 * side + 2 <= 16 ? 16 : maxLanes;
        half = lanes / 2 - 1;
        discSteps = (int) std::ceil (reach * (float) distanceSteps) + 2;
        rows.resize ((size_t) ((slopeSteps + 1) * crossingSteps * 2 * lanes));
        discs.resize ((size_t) ((slopeSteps + 1) * discSteps));

        for (int slope = 0; slope <= slopeSteps; ++slope)
        {
            const float k = (float) slope / (float) slopeSteps;
            const PixelProfile profile (k, 1.0f);
            const float perPixel = 1.0f / std::sqrt (1.0f + k * k);
            for (int crossing = 0; crossing < crossingSteps; ++crossing)
            {
                auto* entry = rows.data() + (size_t) ((slope * crossingSteps + crossing) * 2 * lanes);
                for (int lane = 0; lane < lanes; ++lane)
                {
                    const float offset = (float) (lane - half) + 0.5f - (float) crossing / (float) crossingSteps;
                    const float distance = std::abs (offset) * perPixel;
                    entry[2 * lane] = profile.level (distance, narrowHalf);
                    entry[2 * lane + 1] = profile.level (distance, wideHalf);
                }
            }
            const float steepest = std::min ((float) (2 * slope + 1) / (float) (2 * slopeSteps), 1.0f);
            spreads[(size_t) slope] = reach * steepest / std::sqrt (1.0f + steepest * steepest) * (1.0f + 1.0e-5f);
            auto* disc = discs.data() + (size_t) (slope * discSteps);
            for (int step = 0; step < discSteps; ++step)
            {
                const float distance = (float) step / (float) distanceSteps;
                disc[step] = distance < reach ? (std::uint16_t) (profile.level (distance, narrowHalf)
                                                                 | profile.level (distance, wideHalf) << 8)
                                              : 0;
            }
        }
        endRows = (int) std::ceil (2.0f * spreads[(size_t) slopeSteps]);
        if (discSteps <= discByteSteps)
        {
            discBytes.assign ((size_t) ((slopeSteps + 1) * 2 * discByteSteps), 0);
            for (int slope = 0; slope <= slopeSteps; ++slope)
                for (int step = 0; step < discSteps; ++step)
                {
                    const auto pair = discs[(size_t) (slope * discSteps + step)];
                    discBytes[(size_t) (slope * 2 * discByteSteps + step)] = (juce::uint8) (pair & 0xff);
                    discBytes[(size_t) (slope * 2 * discByteSteps + discByteSteps + step)] = (juce::uint8) (pair >> 8);
                }
        }
    }

    const juce::uint8* row (int slope, int crossing) const noexcept
    {
        return rows.data() + (size_t) ((slope * crossingSteps + crossing) * 2 * lanes);
    }
    const std::uint16_t* disc (int slope) const noexcept { return discs.data() + (size_t) (slope * discSteps); }
    const juce::uint8* discBytesOf (int slope) const noexcept { return discBytes.data() + (size_t) (slope * 2 * discByteSteps); }
};

namespace
{
// The tables of the widths last used on this thread: a display's coverages
// share them, and they are built again only when the widths change.
std::shared_ptr<const PolylineCoverage::Tables> tablesFor (float narrowHalf, float wideHalf)
{
    thread_local std::shared_ptr<const PolylineCoverage::Tables> last;
    if (last == nullptr || last->narrowHalf != narrowHalf || last->wideHalf != wideHalf)
        last = std::make_shared<const PolylineCoverage::Tables> (narrowHalf, wideHalf);
    return last;
}
}

PolylineCoverage::PolylineCoverage() = default;
PolylineCoverage::~PolylineCoverage() = default;

void PolylineCoverage::Grid::setSize (int newColumns, int newRows, int newPad)
{
    columns = newColumns;
    rows = newRows;
    pad = newPad;
    pitch = 2 * (columns + 2 * pad);
    levels.assign ((size_t) (pitch * rows), 0);
    firstTouchedRow = endTouchedRow = 0;
}

void PolylineCoverage::Grid::clear() noexcept
{
    // Whole rows, padding and all.
    std::fill (levels.begin() + firstTouchedRow * pitch, levels.begin() + endTouchedRow * pitch, (juce::uint8) 0);
    firstTouchedRow = endTouchedRow = 0;
}

void PolylineCoverage::Grid::touch (int first, int end) noexcept
{
    firstTouchedRow = firstTouchedRow == endTouchedRow ? first : std::min (firstTouchedRow, first);
    endTouchedRow = std::max (endTouchedRow, end);
}

void PolylineCoverage::setSize (int newWidth, int newHeight)
{
    width = juce::jmax (newWidth, 0);
    height = juce::jmax (newHeight, 0);
    across.setSize (width, height, maxLanes);
    down.setSize (height, width, maxLanes);
}

void PolylineCoverage::clear() noexcept
{
    across.clear();
    down.clear();
}

void PolylineCoverage::useTables (float narrowWidth, float wideWidth)
{
    const float narrowHalf = juce::jlimit (0.0f, maxHalfWidth, narrowWidth * 0.5f);
    const float wideHalf = juce::jlimit (narrowHalf, maxHalfWidth, wideWidth * 0.5f);
    if (tables == nullptr || tables->narrowHalf != narrowHalf || tables->wideHalf != wideHalf)
        tables = tablesFor (narrowHalf, wideHalf);
}

void PolylineCoverage::add (const juce::Path& path, float narrowWidth, float wideWidth)
{
    useTables (narrowWidth, wideWidth);
    // Beyond a few pixels outside the grid nothing shows: the rest of a
    // segment is the same line.
    reached = juce::Rectangle<float> ((float) width, (float) height).expanded (tables->reach + 2.0f);

#if TRELLUM_POLYLINE_COVERAGE_AVX
    const auto extend = hasAvx512 ? &PolylineCoverage::extendChordWithAvx512
                        : hasAvx  ? &PolylineCoverage::extendChordWithAvx
                                  : &PolylineCoverage::extendChord;
#else
    const auto extend = &PolylineCoverage::extendChord;
#endif
    // A point that is not finite breaks the line: it goes on from the next one.
    bool lineOpen = false;
    const auto lineTo = [this, &lineOpen, extend] (juce::Point<float> point)
    {
        if (! std::isfinite (point.x) || ! std::isfinite (point.y))
        {
            finishChord();
            lineOpen = false;
        }
        else if (lineOpen)
        {
            (this->*extend) (point);
        }
        else
        {
            startChord (point);
            lineOpen = true;
        }
    };

    juce::Path::Iterator it (path);
    juce::Point<float> subPathStart;
    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                finishChord();
                lineOpen = false;
                subPathStart = { it.x1, it.y1 };
                lineTo (subPathStart);
                break;
            case juce::Path::Iterator::lineTo:       lineTo ({ it.x1, it.y1 }); break;
            case juce::Path::Iterator::quadraticTo:  lineTo ({ it.x2, it.y2 }); break;
            case juce::Path::Iterator::cubicTo:      lineTo ({ it.x3, it.y3 }); break;
            case juce::Path::Iterator::closePath:    lineTo (subPathStart); break;
        }
    }
    finishChord();
    finishEnd();
    mergeDown();
}

void PolylineCoverage::startChord (juce::Point<float> point) noexcept
{
    chordStart = point;
    chordPoints = 0;
}

#if TRELLUM_POLYLINE_COVERAGE_AVX
// The step that takes a point, and with it nearly every segment on noise, in
// the VEX encoding, whose three-operand forms and unaligned memory operands
// save a move or a load in most of a row's instructions. What the step calls
// is compiled into it, the segment's rows and discs included, so that all of
// it is encoded so. The picture is the same to the bit.
__attribute__ ((target ("avx"), flatten)) void PolylineCoverage::extendChordWithAvx (juce::Point<float> point) noexcept
{
    extendChord (point);
}

// The same step where AVX-512 takes the discs' and the end rows' work
// (coverDisc, raiseLanes): the code around theirs is compiled with it so
// that theirs is compiled into the step.
TRELLUM_AVX512_CODE __attribute__ ((flatten)) void PolylineCoverage::extendChordWithAvx512 (juce::Point<float> point) noexcept
{
    extendChord (point);
}
#endif

void PolylineCoverage::extendChord (juce::Point<float> point) noexcept
{
    // A point's distance from the chord without a division: to an end beyond
    // either end, else across, where distance^2 * length^2 = cross^2.
    const auto chord = point - chordStart;
    const float lengthSquared = chord.x * chord.x + chord.y * chord.y;
    constexpr float toleranceSquared = chordTolerance * chordTolerance;
    // A point off the chord's line is off the chord: on noise nearly every
    // point is, and that one test decides without the branches about the ends.
    const auto nearChord = [&] (juce::Point<float> p)
    {
        const auto q = p - chordStart;
        const float cross = q.x * chord.y - q.y * chord.x;
        if (cross * cross > toleranceSquared * lengthSquared)
            return false;
        const float along = q.x * chord.x + q.y * chord.y;
        if (along <= 0.0f)
            return q.x * q.x + q.y * q.y <= toleranceSquared;
        if (along >= lengthSquared)
        {
            const auto r = p - point;
            return r.x * r.x + r.y * r.y <= toleranceSquared;
        }
        return true;
    };

    bool joins = chordPoints < (int) chordBetween.size();
    for (int i = 0; joins && i < chordPoints; ++i)
        joins = nearChord (chordBetween[(size_t) i]);

    if (! joins)
    {
        const auto end = chordBetween[(size_t) chordPoints - 1];
        addSegment (chordStart, end);
        startChord (end);
    }
    chordBetween[(size_t) chordPoints++] = point;
}

void PolylineCoverage::finishChord() noexcept
{
    if (chordPoints > 0)
        addSegment (chordStart, chordBetween[(size_t) chordPoints - 1]);
    chordPoints = 0;
}

void PolylineCoverage::addSegment (juce::Point<float> a, juce::Point<float> b) noexcept
{
    const float dx = std::abs (b.x - a.x), dy = std::abs (b.y - a.y);
    const float longer = std::max (dx, dy);
    const int slope = longer > 0.0f ? (int) (std::min (dx, dy) / longer * (float) slopeSteps + 0.5f) : 0;

    // The round join where this segment meets the last one is one disc of
    // both their profiles; a segment that starts elsewhere leaves the last
    // one's end a disc of its own.
    if (pendingEnd && a.x == endPoint.x && a.y == endPoint.y)
        coverDisc (a, endSlope, slope);
    else
    {
        finishEnd();
        coverDisc (a, slope, slope);
    }
    pendingEnd = true;
    endPoint = b;
    endSlope = slope;

    if (longer <= 0.0f)
        return;
    if (! (reached.contains (a) && reached.contains (b)) && ! clip (a, b, reached))
        return;
    // Steep segments run down the picture's rows; shallow ones down the
    // transposed grid's, their coordinates swapped. On noise which it is, and
    // which end is the top, vary at random: they are picked by index, as a
    // branch would be mispredicted half the time.
    const int steep = dy >= dx ? 1 : 0;
    Grid* const grids[] = { &down, &across };
    const float coordinates[] = { a.x, a.y, b.x, b.y };
    const juce::Point<float> swapped[] = { { coordinates[1 - steep], coordinates[steep] },
                                           { coordinates[3 - steep], coordinates[2 + steep] } };
    const int upwards = swapped[1].y < swapped[0].y ? 1 : 0;
    coverAlong (*grids[steep], swapped[upwards], swapped[1 - upwards], slope);
}

void PolylineCoverage::finishEnd() noexcept
{
    if (pendingEnd)
        coverDisc (endPoint, endSlope, endSlope);
    pendingEnd = false;
}

void PolylineCoverage::coverAlong (Grid& grid, juce::Point<float> a, juce::Point<float> b, int slope) noexcept
{
    if (tables->lanes == 8)
        coverRows<8> (grid, a, b, slope);
    else if (tables->lanes == 16)
        coverRows<16> (grid, a, b, slope);
    else
        coverRows<maxLanes> (grid, a, b, slope);
}

template <int lanes>
void PolylineCoverage::coverRows (Grid& grid, juce::Point<float> a, juce::Point<float> b, int slope) noexcept
{
    // Everything the loops read is held in locals: their byte stores could
    // otherwise alias any member, which would be read again at every row.
    const auto& t = *tables;
    const int half = t.half, pitch = grid.pitch, lowestColumn = -grid.pad, columns = grid.columns;
    juce::uint8* const origin = grid.at (0, 0);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float k = dx / dy;
    const float lengthSquared = dx * dx + dy * dy;

    // Rows whose reach projects wholly onto the segment are its body; those
    // about its ends take only the lanes that do, and rows whose reach
    // projects wholly beyond an end are left to its disc. Along the segment,
    // a row's reach spans at most `spread` rows either side of its crossing.
    // The first and last `endRows` rows are taken as end rows at any slope,
    // so that their count does not vary at random from segment to segment:
    // an end row keeps every lane that reaches the stroke, so a body row
    // taken as one has the same levels.
    const float spread = t.spreads[(size_t) slope];
    const int firstRow = juce::jmax (ceilAbove (a.y - 0.5f - spread), 0);
    const int lastRow = juce::jmin (floorAbove (b.y - 0.5f + spread), grid.rows - 1);
    if (firstRow > lastRow)
        return;
    grid.touch (firstRow, lastRow + 1);

    // Where the line crosses a row's centre, in 1/16384 pixel and stepped
    // from row to row: its top bits are the row's first column (biased by
    // the lanes either side of the crossing) and the next six pick the table
    // entry.
    constexpr float fixedScale = (float) (crossingSteps * 256);
    const int bias = 128 - half * crossingSteps * 256;
    const int step = nearestInt (k * fixedScale);
    const int firstFixed = nearestInt ((a.x + ((float) firstRow + 0.5f - a.y) * k) * fixedScale) + bias;
    const auto* entries = t.row (slope, 0);

    // A row about an end takes the lanes whose centres project onto the
    // segment: lane l of row y, from `column`, where its centre less a, dotted
    // with b - a, lies from 0 to the length squared. That is `along` for the
    // row's first lane, and each lane further moves it by dx. A vertical
    // segment's lanes all lie where the row crosses it: inside, all are kept.
    const auto coverEndRow = [&] (int y)
    {
        const int fixed = firstFixed + step * (y - firstRow);
        const int column = fixed >> 14;
        if (column < lowestColumn || column >= columns)
            return;
        const float along = ((float) column + 0.5f - a.x) * dx + ((float) y + 0.5f - a.y) * dy;
        raiseLanes<lanes> (origin + y * pitch + 2 * column, entryAt<lanes> (entries, fixed), along, dx, lengthSquared);
    };

    const int ends = t.endRows;
    for (int i = 0; i < ends; ++i)
        coverEndRow (std::min (firstRow + i, lastRow));
    const int firstWhole = firstRow + ends, lastWhole = lastRow - ends;
    if (firstWhole <= lastWhole)
    {
        // The column moves one way along the body, so when both ends lie in
        // the grid no row needs the check. Which way is random on noise, so
        // the test takes no minimum or maximum to branch on: a column is in
        // the grid where neither difference below is negative.
        const int bodyFixed = firstFixed + step * (firstWhole - firstRow);
        const int lastFixed = bodyFixed + step * (lastWhole - firstWhole);
        const int bodyColumn = bodyFixed >> 14, lastColumn = lastFixed >> 14;
        const bool inside = ((bodyColumn - lowestColumn) | (lastColumn - lowestColumn) | (columns - 1 - bodyColumn) | (columns - 1 - lastColumn)) >= 0;
        if (inside)
            raiseBody<lanes> (grid.levels.data(), ((std::int64_t) (firstWhole * (pitch / 2) + grid.pad) << 14) + bodyFixed, pitch, step,
                              lastWhole - firstWhole + 1, entries);
        else
        {
            auto* row = grid.at (0, firstWhole);
            int fixed = bodyFixed;
            for (int y = firstWhole; y <= lastWhole; ++y, fixed += step, row += pitch)
            {
                const int column = fixed >> 14;
                if (column >= lowestColumn && column < columns)
                    raise<lanes> (row + 2 * column, entryAt<lanes> (entries, fixed));
            }
        }
    }
    for (int i = 0; i < ends; ++i)
        coverEndRow (std::max (lastRow - i, firstRow));
}

void PolylineCoverage::coverDisc (juce::Point<float> centre, int slope, int otherSlope) noexcept
{
    const auto& t = *tables;
    const float reach = t.reach;
    const int lastStep = t.discSteps - 1, pitch = across.pitch;
    const auto* levels = t.disc (slope);
    const auto* otherLevels = t.disc (otherSlope);
#if TRELLUM_POLYLINE_COVERAGE_SSE
    const __m128 scale = _mm_set1_ps ((float) distanceSteps), rounding = _mm_set1_ps (0.5f);
    const __m128 lastStepAt = _mm_set1_ps ((float) lastStep);
    const __m128 lanes = _mm_setr_ps (0.0f, 1.0f, 2.0f, 3.0f);
    // Raises four pixels' pairs, each at its distance's step; those marked
    // beyond the disc take the last step, which covers nothing.
    const auto raiseFour = [&] (juce::uint8* at, __m128 distance, __m128 beyond)
    {
        const __m128 step = _mm_max_ps (_mm_min_ps (_mm_add_ps (_mm_mul_ps (distance, scale), rounding), lastStepAt),
                                        _mm_and_ps (beyond, lastStepAt));
        alignas (16) std::int32_t steps[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (steps), _mm_cvttps_epi32 (step));
        const __m128i pairs = _mm_max_epu8 (
            _mm_setr_epi16 ((short) levels[steps[0]], (short) levels[steps[1]], (short) levels[steps[2]], (short) levels[steps[3]], 0, 0, 0, 0),
            _mm_setr_epi16 ((short) otherLevels[steps[0]], (short) otherLevels[steps[1]], (short) otherLevels[steps[2]],
                            (short) otherLevels[steps[3]], 0, 0, 0, 0));
        auto* out = reinterpret_cast<__m128i*> (at);
        _mm_storel_epi64 (out, _mm_max_epu8 (_mm_loadl_epi64 (out), pairs));
    };

    // A disc of a stroke narrower than about 2.5 pixels lies within the four
    // rows and columns about the pixel corner nearest its centre: where they
    // lie in the grid's rows (their columns may reach into the padding), one
    // step of each, without bounds that round one way or the other.
    if (reach < 2.0f && centre.x >= 0.0f && centre.x <= (float) width && centre.y >= 1.5f && centre.y <= (float) height - 2.5f)
    {
        const int column = nearestInt (centre.x) - 2, row = nearestInt (centre.y) - 2;
        across.touch (row, row + 4);
        auto* at = across.at (column, row);
        const float left = (float) column + 0.5f - centre.x;
 #if TRELLUM_POLYLINE_COVERAGE_AVX
        if (hasAvx512 && ! t.discBytes.empty())
        {
            raiseDiscBlock (at, pitch, left, row, centre.y, lastStep, t.discBytesOf (slope), t.discBytesOf (otherSlope));
            return;
        }
 #endif
        const __m128 dx = _mm_add_ps (_mm_set1_ps (left), lanes);
        const __m128 dxSquared = _mm_mul_ps (dx, dx);
        for (int r = 0; r < 4; ++r, at += pitch)
        {
            const float dy = (float) (row + r) + 0.5f - centre.y;
            raiseFour (at, _mm_sqrt_ps (_mm_add_ps (dxSquared, _mm_set1_ps (dy * dy))), _mm_setzero_ps());
        }
        return;
    }
#endif
    const int firstColumn = juce::jmax (ceilAbove (centre.x - reach - 0.5f), 0);
    const int lastColumn = juce::jmin (floorAbove (centre.x + reach - 0.5f), width - 1);
    const int firstRow = juce::jmax (ceilAbove (centre.y - reach - 0.5f), 0);
    const int lastRow = juce::jmin (floorAbove (centre.y + reach - 0.5f), height - 1);
    if (firstColumn > lastColumn || firstRow > lastRow)
        return;
    across.touch (firstRow, lastRow + 1);
    auto* row = across.at (0, firstRow);
#if TRELLUM_POLYLINE_COVERAGE_SSE
    for (int y = firstRow; y <= lastRow; ++y, row += pitch)
    {
        const float dy = (float) y + 0.5f - centre.y;
        const __m128 dySquared = _mm_set1_ps (dy * dy);
        for (int x = firstColumn; x <= lastColumn; x += 4)
        {
            const __m128 dx = _mm_add_ps (_mm_set1_ps ((float) x + 0.5f - centre.x), lanes);
            raiseFour (row + 2 * x, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (dx, dx), dySquared)),
                       _mm_cmpgt_ps (lanes, _mm_set1_ps ((float) (lastColumn - x))));
        }
    }
#else
    for (int y = firstRow; y <= lastRow; ++y, row += pitch)
    {
        const float dy = (float) y + 0.5f - centre.y;
        for (int x = firstColumn; x <= lastColumn; ++x)
        {
            const float dx = (float) x + 0.5f - centre.x;
            const int i = std::min ((int) (std::sqrt (dx * dx + dy * dy) * (float) distanceSteps + 0.5f), lastStep);
            row[2 * x] = std::max ({ row[2 * x], (juce::uint8) (levels[i] & 0xff), (juce::uint8) (otherLevels[i] & 0xff) });
            row[2 * x + 1] = std::max ({ row[2 * x + 1], (juce::uint8) (levels[i] >> 8), (juce::uint8) (otherLevels[i] >> 8) });
        }
    }
#endif
}

void PolylineCoverage::mergeDown() noexcept
{
    // The transposed grid's row r is the picture's column r.
    if (down.firstTouchedRow == down.endTouchedRow)
        return;
    across.touch (0, height);
    const auto mergePairs = [this] (int column, int firstY, int endY)
    {
        const auto* from = down.at (firstY, column);
        auto* to = across.at (column, firstY);
        for (int y = firstY; y < endY; ++y, from += 2, to += across.pitch)
        {
            to[0] = std::max (to[0], from[0]);
            to[1] = std::max (to[1], from[1]);
        }
    };
    int column = down.firstTouchedRow;
#if TRELLUM_POLYLINE_COVERAGE_SSE
    // Blocks of eight columns by eight rows, a pair being 16 bits: each block
    // transposed in registers and raised into the picture's rows at once.
    const int blockRows = height / 8 * 8;
    for (; column + 8 <= down.endTouchedRow; column += 8)
    {
        for (int y = 0; y < blockRows; y += 8)
        {
            __m128i r[8];
            for (int i = 0; i < 8; ++i)
                r[i] = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (down.at (y, column + i)));
            const __m128i a0 = _mm_unpacklo_epi16 (r[0], r[1]), a1 = _mm_unpackhi_epi16 (r[0], r[1]);
            const __m128i a2 = _mm_unpacklo_epi16 (r[2], r[3]), a3 = _mm_unpackhi_epi16 (r[2], r[3]);
            const __m128i a4 = _mm_unpacklo_epi16 (r[4], r[5]), a5 = _mm_unpackhi_epi16 (r[4], r[5]);
            const __m128i a6 = _mm_unpacklo_epi16 (r[6], r[7]), a7 = _mm_unpackhi_epi16 (r[6], r[7]);
            const __m128i b0 = _mm_unpacklo_epi32 (a0, a2), b1 = _mm_unpackhi_epi32 (a0, a2);
            const __m128i b2 = _mm_unpacklo_epi32 (a1, a3), b3 = _mm_unpackhi_epi32 (a1, a3);
            const __m128i b4 = _mm_unpacklo_epi32 (a4, a6), b5 = _mm_unpackhi_epi32 (a4, a6);
            const __m128i b6 = _mm_unpacklo_epi32 (a5, a7), b7 = _mm_unpackhi_epi32 (a5, a7);
            const __m128i columns[8] = { _mm_unpacklo_epi64 (b0, b4), _mm_unpackhi_epi64 (b0, b4), _mm_unpacklo_epi64 (b1, b5),
                                         _mm_unpackhi_epi64 (b1, b5), _mm_unpacklo_epi64 (b2, b6), _mm_unpackhi_epi64 (b2, b6),
                                         _mm_unpacklo_epi64 (b3, b7), _mm_unpackhi_epi64 (b3, b7) };
            for (int i = 0; i < 8; ++i)
            {
                auto* at = reinterpret_cast<__m128i*> (across.at (column, y + i));
                _mm_storeu_si128 (at, _mm_max_epu8 (_mm_loadu_si128 (at), columns[i]));
            }
        }
        for (int i = 0; i < 8; ++i)
            mergePairs (column + i, blockRows, height);
    }
#endif
    for (; column < down.endTouchedRow; ++column)
        mergePairs (column, 0, height);
    down.clear();
}
