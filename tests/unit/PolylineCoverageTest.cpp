#include "UI/Chain/PolylineCoverage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace
{
constexpr int gridSize = 100;

// The alpha a white stroke of the path leaves on a clear picture: the stroke
// through JUCE's own rasteriser, for comparison.
juce::Image strokedWithGraphics (const juce::Path& path, float width)
{
    juce::Image image (juce::Image::ARGB, gridSize, gridSize, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return image;
}

PolylineCoverage covered (const juce::Path& path, float narrowWidth, float wideWidth)
{
    PolylineCoverage coverage;
    coverage.setSize (gridSize, gridSize);
    coverage.add (path, narrowWidth, wideWidth);
    return coverage;
}

int level (const PolylineCoverage& coverage, PolylineCoverage::Stroke stroke, int x, int y)
{
    return coverage.getPairs (y)[2 * x + stroke];
}

// The level the coverage stands for, worked out pixel by pixel: for each
// segment, the area of the pixel's square that a band of the half width at the
// segment's angle covers, centred at the pixel centre's distance from the
// segment; the largest over the segments.
struct ExactLevel
{
    float halfWidth;

    int operator() (const std::vector<juce::Point<float>>& points, juce::Point<float> centre) const
    {
        float largest = 0.0f;
        for (size_t i = 1; i < points.size(); ++i)
        {
            const auto a = points[i - 1], b = points[i];
            const auto d = b - a;
            const float length = std::sqrt (d.x * d.x + d.y * d.y);
            const float cosine = length > 0.0f ? std::abs (d.x) / length : 1.0f, sine = length > 0.0f ? std::abs (d.y) / length : 0.0f;
            const float shortSide = juce::jmax (juce::jmin (cosine, sine), 1.0f / 1024.0f), longSide = juce::jmax (cosine, sine);
            const float across = shortSide + longSide;
            const auto share = [&] (float x)
            {
                const auto ramp = [] (float v) { return v > 0.0f ? v * v : 0.0f; };
                x = juce::jlimit (0.0f, across, x);
                return (x * x - ramp (x - shortSide) - ramp (x - longSide)) / (2.0f * shortSide * longSide);
            };
            juce::Point<float> nearest;
            const float distance = juce::Line<float> (a, b).getDistanceFromPoint (centre, nearest);
            const float middle = across * 0.5f - distance;
            largest = juce::jmax (largest, share (middle + halfWidth) - share (middle - halfWidth));
        }
        return juce::jlimit (0, 255, (int) (largest * 255.0f + 0.5f));
    }
};

juce::Path line (juce::Point<float> from, juce::Point<float> to)
{
    juce::Path path;
    path.startNewSubPath (from);
    path.lineTo (to);
    return path;
}
}

// A straight line at any angle and width covers the pixels JUCE's stroke does,
// as much in total and within a tenth per pixel along its length (neither is
// the exact area everywhere); the caps differ a little more, JUCE's being
// rounder.
TEST (PolylineCoverage, StraightLinesCoverWhatAStrokeDoes)
{
    struct Case { float degrees, width; };
    for (const auto c : { Case { 0.0f, 1.0f }, Case { 27.0f, 1.0f }, Case { 45.0f, 1.0f }, Case { 90.0f, 1.0f },
                          Case { 63.0f, 2.2f }, Case { 10.0f, 3.8f }, Case { 45.0f, 8.36f } })
    {
        SCOPED_TRACE (juce::String (c.degrees) + " degrees, width " + juce::String (c.width));
        const float radians = juce::degreesToRadians (c.degrees);
        const juce::Point<float> from (20.3f, 70.6f);
        const auto to = from + juce::Point<float> (std::cos (radians), -std::sin (radians)) * 50.0f;
        const auto path = line (from, to);
        const auto reference = strokedWithGraphics (path, c.width);
        const auto coverage = covered (path, c.width, c.width);

        int largestAlong = 0, largestAtCaps = 0;
        double ours = 0.0, theirs = 0.0;
        for (int y = 0; y < gridSize; ++y)
            for (int x = 0; x < gridSize; ++x)
            {
                const int a = level (coverage, PolylineCoverage::narrow, x, y), b = reference.getPixelAt (x, y).getAlpha();
                const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
                const bool nearCap = juce::jmin (centre.getDistanceFrom (from), centre.getDistanceFrom (to)) < c.width * 0.5f + 1.5f;
                auto& largest = nearCap ? largestAtCaps : largestAlong;
                largest = juce::jmax (largest, std::abs (a - b));
                ours += a;
                theirs += b;
            }
        EXPECT_LE (largestAlong, 24);
        EXPECT_LE (largestAtCaps, 40);
        EXPECT_NEAR (ours / theirs, 1.0, 0.03);
    }
}

// Both widths come from one pass: the wide stroke is the same line drawn wider.
TEST (PolylineCoverage, TheWideStrokeIsTheLineAtTheWideWidth)
{
    const auto path = line ({ 12.0f, 80.0f }, { 85.0f, 22.5f });
    const auto both = covered (path, 1.0f, 2.2f);
    const auto wideAlone = covered (path, 2.2f, 2.2f);
    for (int y = 0; y < gridSize; ++y)
        for (int x = 0; x < gridSize; ++x)
            ASSERT_EQ (level (both, PolylineCoverage::wide, x, y), level (wideAlone, PolylineCoverage::narrow, x, y)) << x << ", " << y;
}

// A trace that goes over the same line again covers it once, as the union of
// its segments; a lingering trace of many tiny steps along a line covers it as
// the line itself does.
TEST (PolylineCoverage, RetracedAndLingeringLinesCoverAsTheLineOnce)
{
    const juce::Point<float> a (15.5f, 30.25f), b (80.0f, 65.0f);
    const auto once = covered (line (a, b), 1.0f, 2.2f);

    juce::Path retraced = line (a, b);
    retraced.lineTo (a);
    retraced.lineTo (b);

    juce::Path lingering;
    lingering.startNewSubPath (a);
    for (int i = 1; i <= 4000; ++i)
        lingering.lineTo (a + (b - a) * ((float) i / 4000.0f));

    for (const auto& [name, path] : { std::pair { "retraced", retraced }, std::pair { "lingering", lingering } })
    {
        SCOPED_TRACE (name);
        const auto again = covered (path, 1.0f, 2.2f);
        for (const auto stroke : { PolylineCoverage::narrow, PolylineCoverage::wide })
            for (int y = 0; y < gridSize; ++y)
                for (int x = 0; x < gridSize; ++x)
                    ASSERT_NEAR (level (again, stroke, x, y), level (once, stroke, x, y), 4) << x << ", " << y;
    }
}

// Lines running off every edge write only inside the grid (the sanitiser
// builds would catch a stray write), and clearing leaves nothing behind.
TEST (PolylineCoverage, LinesOffTheEdgesStayInsideAndClearLeavesNothing)
{
    juce::Path path = line ({ -30.0f, -30.0f }, { 130.0f, 130.0f });
    path.startNewSubPath (-5.0f, 99.7f);
    path.lineTo (104.0f, 99.7f);
    path.startNewSubPath (99.6f, -8.0f);
    path.lineTo (99.6f, 108.0f);
    path.closeSubPath();

    PolylineCoverage coverage;
    coverage.setSize (gridSize, gridSize);
    coverage.add (path, 3.0f, 8.0f);
    EXPECT_EQ (level (coverage, PolylineCoverage::narrow, 0, 0), 255);
    EXPECT_EQ (level (coverage, PolylineCoverage::narrow, 50, 99), 255);
    EXPECT_EQ (level (coverage, PolylineCoverage::narrow, 99, 50), 255);

    coverage.clear();
    for (const auto stroke : { PolylineCoverage::narrow, PolylineCoverage::wide })
        for (int y = 0; y < gridSize; ++y)
            for (int x = 0; x < gridSize; ++x)
                ASSERT_EQ (level (coverage, stroke, x, y), 0) << x << ", " << y;
}

// Points that are not finite break the line instead of drawing anything, and
// coordinates far outside the grid are held to it: only the finite segments inside show.
TEST (PolylineCoverage, PointsNotFiniteOrFarAwayDrawOnlyTheRest)
{
    const juce::Point<float> a (20.0f, 50.0f), b (80.0f, 50.0f);
    juce::Path path;
    path.startNewSubPath (a);
    path.lineTo (b);
    path.lineTo (std::numeric_limits<float>::quiet_NaN(), 10.0f);
    path.lineTo (50.0f, std::numeric_limits<float>::infinity());
    path.startNewSubPath (1.0e30f, -1.0e30f);
    path.lineTo (1.0e30f, 1.0e30f);

    const auto withStrays = covered (path, 1.0f, 2.2f);
    const auto alone = covered (line (a, b), 1.0f, 2.2f);
    for (const auto stroke : { PolylineCoverage::narrow, PolylineCoverage::wide })
        for (int y = 0; y < gridSize; ++y)
            for (int x = 0; x < gridSize; ++x)
                ASSERT_EQ (level (withStrays, stroke, x, y), level (alone, stroke, x, y)) << x << ", " << y;
}

// A trace of random long segments at every angle, as noise draws: every
// pixel's level is the exact area within 4, and within 2 on 99 % of them.
TEST (PolylineCoverage, NoiseTraceCoversTheExactArea)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> coordinate (5.0f, 95.0f);
    std::vector<juce::Point<float>> points;
    juce::Path path;
    for (int i = 0; i < 60; ++i)
    {
        points.emplace_back (coordinate (rng), coordinate (rng));
        if (i == 0)
            path.startNewSubPath (points.back());
        else
            path.lineTo (points.back());
    }
    const auto coverage = covered (path, 1.0f, 2.2f);
    for (const auto& [stroke, halfWidth] : { std::pair { PolylineCoverage::narrow, 0.5f }, std::pair { PolylineCoverage::wide, 1.1f } })
    {
        const ExactLevel exact { halfWidth };
        int close = 0, largest = 0;
        for (int y = 0; y < gridSize; ++y)
            for (int x = 0; x < gridSize; ++x)
            {
                const int difference = std::abs (level (coverage, stroke, x, y) - exact (points, { (float) x + 0.5f, (float) y + 0.5f }));
                close += difference <= 2 ? 1 : 0;
                largest = juce::jmax (largest, difference);
            }
        EXPECT_LE (largest, 4) << "stroke " << stroke;
        EXPECT_GE (close, gridSize * gridSize * 99 / 100) << "stroke " << stroke;
    }
}

// The rasteriser's step is built for several instruction sets and the one for
// the processor it runs on is taken; each must give the same levels to the
// byte, so what it draws is pinned as a hash. Noise windows of the display's
// size at its widths take the common paths; sparse lines across the edges at
// wider strokes take the wider rows and the discs at the edges. A deliberate
// change of the levels pins a new hash.
TEST (PolylineCoverage, LevelsStayAsPinnedOnEveryProcessor)
{
    constexpr int width = 184, height = 248;
    PolylineCoverage coverage;
    coverage.setSize (width, height);
    std::uint64_t hash = 14695981039346656037ull;
    const auto addToHash = [&]
    {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < 2 * width; ++i)
                hash = (hash ^ coverage.getPairs (y)[i]) * 1099511628211ull;
        coverage.clear();
    };

    std::mt19937 rng (36);
    std::uniform_real_distribution<float> across (8.0f, (float) width - 8.0f), down (8.0f, (float) height - 8.0f);
    for (int window = 0; window < 2; ++window)
    {
        juce::Path noise;
        noise.startNewSubPath (across (rng), down (rng));
        for (int i = 1; i < 3600; ++i)
            noise.lineTo (across (rng), down (rng));
        coverage.add (noise, 1.0f, 2.2f);
        addToHash();
    }

    juce::Path sparse;
    sparse.startNewSubPath (10.3f, 10.7f);
    sparse.lineTo (60.2f, 30.9f);
    sparse.lineTo (20.5f, 200.1f);
    sparse.startNewSubPath (100.0f, 100.0f);
    sparse.lineTo (100.4f, 100.2f);
    sparse.startNewSubPath (5.0f, 247.5f);
    sparse.lineTo (180.0f, 246.8f);
    sparse.lineTo (183.9f, 10.0f);
    sparse.lineTo (-3.0f, -2.0f);
    sparse.lineTo (0.2f, 247.9f);
    for (const float narrow : { 1.0f, 3.0f, 8.0f })
    {
        coverage.add (sparse, narrow, 2.2f * narrow);
        addToHash();
    }
    EXPECT_EQ (hash, 10085550894565251279ull);
}
