#include "UI/Pattern/PatternPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
struct SteppedLineCase
{
    const char* name;
    std::vector<float> levels;
    float left, cell, width;
};

// The stepped line as JUCE strokes it: what the rectangles must draw.
juce::Image stroked (const SteppedLineCase& c)
{
    juce::Path path;
    path.startNewSubPath (c.left, c.levels.front());
    for (size_t i = 0; i < c.levels.size(); ++i)
    {
        const float x = c.left + (float) (i + 1) * c.cell;
        path.lineTo (x, c.levels[i]);
        if (i + 1 < c.levels.size())
            path.lineTo (x, c.levels[i + 1]);
    }
    juce::Image image (juce::Image::ARGB, 64, 48, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.strokePath (path, juce::PathStrokeType (c.width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    return image;
}

juce::Image filled (const SteppedLineCase& c)
{
    juce::Image image (juce::Image::ARGB, 64, 48, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    PatternPreview::fillSteppedLine (g, c.levels, c.left, c.cell, c.width);
    return image;
}
}

// Lines with corners up and down, flat runs, runs that end where the next
// starts (no corner), fractional positions and widths, and one cell alone:
// every pixel's coverage within a level or two of JUCE's stroke, nothing
// drawn twice where the rectangles meet.
TEST (PatternPreview, SteppedLinesFillWhatStrokingThemDraws)
{
    const SteppedLineCase cases[] = {
        { "corners up and down", { 40.0f, 10.0f, 30.5f, 30.5f, 5.25f, 44.0f }, 2.0f, 9.5f, 1.0f },
        { "the volume's width", { 40.0f, 10.0f, 30.5f, 30.5f, 5.25f, 44.0f }, 2.0f, 9.5f, 1.25f },
        { "flat", { 24.0f, 24.0f, 24.0f, 24.0f }, 4.0f, 14.0f, 1.0f },
        { "half-pixel rows and cells", { 12.5f, 13.5f, 12.5f, 36.75f, 36.25f }, 3.25f, 11.3f, 1.25f },
        { "sixteen narrow cells", { 4.0f, 44.0f, 4.0f, 44.0f, 20.0f, 21.0f, 22.0f, 23.0f, 4.0f, 44.0f, 4.0f, 44.0f, 30.0f, 30.0f, 2.0f, 46.0f },
          1.0f, 3.7f, 1.0f },
        { "one cell", { 20.3f }, 10.0f, 40.0f, 1.25f },
    };
    for (const auto& c : cases)
    {
        const auto expected = stroked (c), actual = filled (c);
        int largest = 0, doubled = 0;
        double expectedInk = 0.0, actualInk = 0.0;
        for (int y = 0; y < expected.getHeight(); ++y)
            for (int x = 0; x < expected.getWidth(); ++x)
            {
                const int a = actual.getPixelAt (x, y).getAlpha(), e = expected.getPixelAt (x, y).getAlpha();
                largest = std::max (largest, std::abs (a - e));
                doubled += a > e + 2 ? 1 : 0;
                expectedInk += e;
                actualInk += a;
            }
        EXPECT_LE (largest, 2) << c.name;
        EXPECT_EQ (doubled, 0) << c.name;
        EXPECT_NEAR (actualInk / expectedInk, 1.0, 0.01) << c.name;
    }
}
