#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The antialiased coverage of a polyline stroked with round joints and caps at
// two widths at once (a trace's core and its glow), one byte per pixel for
// each. A pixel's level is the area of its square that a straight band of the
// stroke's width covers, the band at the segment's angle and at the pixel
// centre's distance from the segment: exact along a line at any angle, and
// close to it at the round ends. Where segments overlap, the pixel takes the
// larger level, as for their union.
//
// Built for traces of thousands of short segments that cross one another
// everywhere: an edge-table rasteriser pays for every crossing of the outline
// on every scanline, this only for the pixels each segment can reach.
class PolylineCoverage
{
public:
    enum Stroke { narrow, wide };

    // Sizes both grids and clears them; nothing is allocated while the size stays.
    void setSize (int width, int height);
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    // Clears what the last polyline touched.
    void clear() noexcept;

    // Adds every sub-path of the path as straight lines (a curve as the line
    // to its end), in the grid's pixel coordinates, at the two widths; the
    // wide one at least as wide as the narrow one.
    void add (const juce::Path& path, float narrowWidth, float wideWidth) noexcept;

    // Levels 0 to 255.
    const juce::uint8* getRow (Stroke stroke, int y) const noexcept
    {
        return levels[(size_t) stroke].data() + (size_t) (y * pitch);
    }

    // Pixels are evaluated in runs of this many; each row is padded by a run
    // so that a run starting at its last pixel stays within it.
    static constexpr int run = 8;

private:
    // Consecutive segments are covered as one straight chord while every
    // point between lies within `chordTolerance` of it: a trace that lingers
    // puts hundreds of points within a pixel, and each would cost as much as
    // a long segment. The picture moves by no more than the tolerance.
    static constexpr float chordTolerance = 1.0f / 32.0f;
    void startChord (juce::Point<float> point) noexcept;
    void extendChord (juce::Point<float> point) noexcept;
    void finishChord() noexcept;
    void addSegment (juce::Point<float> a, juce::Point<float> b) noexcept;

    std::array<std::vector<juce::uint8>, 2> levels;
    int width = 0, height = 0, pitch = 0;
    // The half widths of the polyline being added, and how far from it a pixel may still be covered.
    float narrowHalf = 0.5f, wideHalf = 0.5f, reach = 1.0f;
    // The rows the last polylines touched.
    int firstTouchedRow = 0, endTouchedRow = 0;

    // The chord being extended: its start and the points since, the last of
    // them its end so far.
    juce::Point<float> chordStart;
    std::array<juce::Point<float>, 8> chordBetween;
    int chordPoints = 0;
};
