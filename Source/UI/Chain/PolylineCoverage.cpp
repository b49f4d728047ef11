#include "UI/Chain/PolylineCoverage.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TRELLUM_POLYLINE_COVERAGE_SSE 1
#endif

namespace
{
// How far beyond its half width a stroke can touch a pixel's centre: half the
// pixel's width seen along a diagonal.
constexpr float fringe = 0.7072f;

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
};

// A run of pixels along a row, relative to a segment's start (dx, dy).
struct RunGeometry
{
    float px, py, dx, dy, inverseLength, narrowHalf, wideHalf;
};

#if TRELLUM_POLYLINE_COVERAGE_SSE
// Raises the levels of the first `pixels` of a run to the segment's coverage
// at both widths, four pixels at a time with SSE2. A short segment's rows
// often need no more than four.
void coverRun (juce::uint8* narrowOut, juce::uint8* wideOut, const RunGeometry& run, const PixelProfile& profile, int pixels) noexcept
{
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), half = _mm_set1_ps (0.5f);
    const __m128 segmentX = _mm_set1_ps (run.dx), segmentY = _mm_set1_ps (run.dy);
    const __m128 rowY = _mm_set1_ps (run.py), alongRow = _mm_set1_ps (run.py * run.dy);
    const __m128 shortSide = _mm_set1_ps (profile.shortSide), longSide = _mm_set1_ps (profile.longSide);
    const __m128 across = _mm_set1_ps (profile.across), inverseArea = _mm_set1_ps (profile.inverseArea);

    const auto rampSquared = [zero] (__m128 x)
    {
        const __m128 ramp = _mm_max_ps (x, zero);
        return _mm_mul_ps (ramp, ramp);
    };
    // The pixel's share within `x` of the far side of its profile.
    const auto share = [&] (__m128 x)
    {
        x = _mm_min_ps (_mm_max_ps (x, zero), across);
        const __m128 corners = _mm_add_ps (rampSquared (_mm_sub_ps (x, shortSide)), rampSquared (_mm_sub_ps (x, longSide)));
        return _mm_mul_ps (_mm_sub_ps (_mm_mul_ps (x, x), corners), inverseArea);
    };

    __m128i narrowLevels[2] { _mm_setzero_si128(), _mm_setzero_si128() };
    __m128i wideLevels[2] { _mm_setzero_si128(), _mm_setzero_si128() };
    for (int k = 0; k < (pixels > 4 ? 2 : 1); ++k)
    {
        const __m128 x = _mm_add_ps (_mm_set1_ps (run.px + 4.0f * (float) k), _mm_set_ps (3.0f, 2.0f, 1.0f, 0.0f));
        __m128 t = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (x, segmentX), alongRow), _mm_set1_ps (run.inverseLength));
        t = _mm_min_ps (_mm_max_ps (t, zero), one);
        const __m128 ex = _mm_sub_ps (x, _mm_mul_ps (t, segmentX));
        const __m128 ey = _mm_sub_ps (rowY, _mm_mul_ps (t, segmentY));
        const __m128 distance = _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (ex, ex), _mm_mul_ps (ey, ey)));
        // The stroke spans the pixel's profile from its centre less the
        // distance, half a profile from the profile's start, either way by the half width.
        const __m128 centre = _mm_sub_ps (_mm_mul_ps (across, half), distance);
        // A stroke at least as wide as the profile never reaches past the
        // pixel's far side, whose share is then nothing.
        const auto level = [&] (float halfWidth)
        {
            const __m128 h = _mm_set1_ps (halfWidth);
            __m128 covered = share (_mm_add_ps (centre, h));
            if (halfWidth < profile.across * 0.5f)
                covered = _mm_sub_ps (covered, share (_mm_sub_ps (centre, h)));
            return _mm_cvttps_epi32 (_mm_add_ps (_mm_mul_ps (covered, _mm_set1_ps (255.0f)), half));
        };
        narrowLevels[k] = level (run.narrowHalf);
        wideLevels[k] = level (run.wideHalf);
    }
    const auto raise = [] (juce::uint8* out, const __m128i* newLevels)
    {
        const __m128i bytes = _mm_packus_epi16 (_mm_packs_epi32 (newLevels[0], newLevels[1]), _mm_setzero_si128());
        const __m128i was = _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (out));
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (out), _mm_max_epu8 (was, bytes));
    };
    raise (narrowOut, narrowLevels);
    raise (wideOut, wideLevels);
}
#else
void coverRun (juce::uint8* narrowOut, juce::uint8* wideOut, const RunGeometry& run, const PixelProfile& profile, int pixels) noexcept
{
    const auto rampSquared = [] (float x) { return x > 0.0f ? x * x : 0.0f; };
    const auto share = [&] (float x)
    {
        x = juce::jlimit (0.0f, profile.across, x);
        return (x * x - rampSquared (x - profile.shortSide) - rampSquared (x - profile.longSide)) * profile.inverseArea;
    };
    for (int i = 0; i < juce::jmin (pixels, PolylineCoverage::run); ++i)
    {
        const float px = run.px + (float) i;
        const float t = juce::jlimit (0.0f, 1.0f, (px * run.dx + run.py * run.dy) * run.inverseLength);
        const float ex = px - t * run.dx, ey = run.py - t * run.dy;
        const float centre = profile.across * 0.5f - std::sqrt (ex * ex + ey * ey);
        const auto level = [&] (float halfWidth)
        {
            return (juce::uint8) ((share (centre + halfWidth) - share (centre - halfWidth)) * 255.0f + 0.5f);
        };
        narrowOut[i] = std::max (narrowOut[i], level (run.narrowHalf));
        wideOut[i] = std::max (wideOut[i], level (run.wideHalf));
    }
}
#endif

// Floor and ceiling by truncation: the library's rounding calls would cost
// more than the pixels of a short segment. Finite coordinates only, held to
// where truncation floors and an int holds the result; the grid lies inside.
constexpr float guard = 64.0f;
float heldToGrid (float v) noexcept { return juce::jlimit (-guard, 1.0e6f, v); }
int floorAbove (float v) noexcept { return (int) (heldToGrid (v) + guard) - (int) guard; }
int ceilAbove (float v) noexcept
{
    const int floor = floorAbove (v);
    return (float) floor < heldToGrid (v) ? floor + 1 : floor;
}
}

void PolylineCoverage::setSize (int newWidth, int newHeight)
{
    width = juce::jmax (newWidth, 0);
    height = juce::jmax (newHeight, 0);
    pitch = width + run;
    for (auto& grid : levels)
        grid.assign ((size_t) (pitch * height), 0);
    firstTouchedRow = endTouchedRow = 0;
}

void PolylineCoverage::clear() noexcept
{
    // Whole rows, padding and all.
    for (auto& grid : levels)
        std::fill (grid.begin() + firstTouchedRow * pitch, grid.begin() + endTouchedRow * pitch, (juce::uint8) 0);
    firstTouchedRow = endTouchedRow = 0;
}

void PolylineCoverage::add (const juce::Path& path, float narrowWidth, float wideWidth) noexcept
{
    narrowHalf = narrowWidth * 0.5f;
    wideHalf = juce::jmax (wideWidth, narrowWidth) * 0.5f;
    reach = wideHalf + fringe;

    // A point that is not finite breaks the line: it goes on from the next one.
    bool lineOpen = false;
    const auto lineTo = [this, &lineOpen] (juce::Point<float> point)
    {
        if (! std::isfinite (point.x) || ! std::isfinite (point.y))
        {
            finishChord();
            lineOpen = false;
        }
        else if (lineOpen)
        {
            extendChord (point);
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
}

void PolylineCoverage::startChord (juce::Point<float> point) noexcept
{
    chordStart = point;
    chordPoints = 0;
}

void PolylineCoverage::extendChord (juce::Point<float> point) noexcept
{
    // A point's distance from the chord without a division: to an end beyond
    // either end, else across, where distance^2 * length^2 = cross^2.
    const auto chord = point - chordStart;
    const float lengthSquared = chord.x * chord.x + chord.y * chord.y;
    constexpr float toleranceSquared = chordTolerance * chordTolerance;
    const auto nearChord = [&] (juce::Point<float> p)
    {
        const auto q = p - chordStart;
        const float along = q.x * chord.x + q.y * chord.y;
        if (along <= 0.0f)
            return q.x * q.x + q.y * q.y <= toleranceSquared;
        if (along >= lengthSquared)
        {
            const auto r = p - point;
            return r.x * r.x + r.y * r.y <= toleranceSquared;
        }
        const float cross = q.x * chord.y - q.y * chord.x;
        return cross * cross <= toleranceSquared * lengthSquared;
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
    // Pixel centres sit at half coordinates.
    RunGeometry geometry;
    geometry.dx = b.x - a.x;
    geometry.dy = b.y - a.y;
    const float lengthSquared = geometry.dx * geometry.dx + geometry.dy * geometry.dy;
    geometry.inverseLength = lengthSquared > 0.0f ? 1.0f / lengthSquared : 0.0f;
    const PixelProfile profile (geometry.dx, geometry.dy);
    geometry.narrowHalf = narrowHalf;
    geometry.wideHalf = wideHalf;
    const float inverseDy = geometry.dy != 0.0f ? 1.0f / geometry.dy : 0.0f;

    const int firstRow = juce::jmax (ceilAbove (juce::jmin (a.y, b.y) - reach - 0.5f), 0);
    const int lastRow = juce::jmin (floorAbove (juce::jmax (a.y, b.y) + reach - 0.5f), height - 1);
    if (firstRow > lastRow)
        return;
    firstTouchedRow = firstTouchedRow == endTouchedRow ? firstRow : juce::jmin (firstTouchedRow, firstRow);
    endTouchedRow = juce::jmax (endTouchedRow, lastRow + 1);

    for (int y = firstRow; y <= lastRow; ++y)
    {
        geometry.py = (float) y + 0.5f - a.y;

        // The columns this row can reach: the part of the segment within
        // reach of the row's centre line, widened by the reach.
        float t0 = 0.0f, t1 = 1.0f;
        if (geometry.dy != 0.0f)
        {
            t0 = juce::jlimit (0.0f, 1.0f, (geometry.py - reach) * inverseDy);
            t1 = juce::jlimit (0.0f, 1.0f, (geometry.py + reach) * inverseDy);
        }
        const float x0 = a.x + t0 * geometry.dx, x1 = a.x + t1 * geometry.dx;
        const int firstColumn = juce::jmax (ceilAbove (juce::jmin (x0, x1) - reach - 0.5f), 0);
        const int lastColumn = juce::jmin (floorAbove (juce::jmax (x0, x1) + reach - 0.5f), width - 1);

        // Whole runs of pixels at once; a run may reach into the rows' padding.
        const size_t rowStart = (size_t) (y * pitch);
        for (int x = firstColumn; x <= lastColumn; x += run)
        {
            geometry.px = (float) x + 0.5f - a.x;
            coverRun (levels[narrow].data() + rowStart + (size_t) x, levels[wide].data() + rowStart + (size_t) x, geometry, profile,
                      lastColumn - x + 1);
        }
    }
}
