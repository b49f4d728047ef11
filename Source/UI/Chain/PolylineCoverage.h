#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <vector>

// The antialiased coverage of a polyline stroked with round joints and caps at
// two widths at once (a trace's core and its glow), one byte per pixel for
// each, the two held side by side. A pixel's level is the area of its square
// that a straight band of the stroke's width covers, the band at the
// segment's angle and at the pixel centre's distance from the segment: exact
// along a line at any angle, and close to it at the round ends. Where
// segments overlap, the pixel takes the larger level, as for their union.
//
// Built for traces of thousands of long segments that cross one another
// everywhere. Along a segment, the pixels of each row (or column, for a
// shallow one) that the stroke reaches depend only on the segment's angle and
// on where it crosses the row within a pixel: those levels come from a table
// built once per pair of widths, and a row costs one table look-up and a byte
// maximum over a few bytes, both widths in one stretch of memory. The round
// ends are discs of the segment's profile, looked up by distance. Slopes are
// taken to 1/64 and crossings and distances to 1/64 pixel, which moves a
// level by 3 at most.
class PolylineCoverage
{
public:
    // A stroke's level is at its offset within a pixel's pair.
    enum Stroke { narrow, wide };

    PolylineCoverage();
    ~PolylineCoverage();

    // Sizes both grids and clears them; nothing is allocated while the size stays.
    void setSize (int width, int height);
    int getWidth() const noexcept { return width; }
    int getHeight() const noexcept { return height; }

    // Clears what the last polylines touched.
    void clear() noexcept;

    // Adds every sub-path of the path as straight lines (a curve as the line
    // to its end), in the grid's pixel coordinates, at the two widths; the
    // wide one at least as wide as the narrow one. A new pair of widths builds
    // its tables (shared by every coverage on the thread that last used them).
    void add (const juce::Path& path, float narrowWidth, float wideWidth);

    // A row's levels, 0 to 255, in pairs: pixel x's level of a stroke at 2x + stroke.
    const juce::uint8* getPairs (int y) const noexcept
    {
        return across.levels.data() + (size_t) (y * across.pitch + 2 * across.pad);
    }

    struct Tables;

private:
    // Level pairs in rows of `columns` pixels with `pad` pixels either side,
    // so a row's table entry can be raised in whole without a check per
    // pixel; `pitch` is in bytes. `across` is the picture; `down` holds
    // shallow segments transposed, so that they too are covered row by row,
    // and is merged into the picture after each polyline.
    struct Grid
    {
        std::vector<juce::uint8> levels;
        int columns = 0, rows = 0, pitch = 0, pad = 0;
        int firstTouchedRow = 0, endTouchedRow = 0;

        void setSize (int newColumns, int newRows, int newPad);
        void clear() noexcept;
        void touch (int first, int end) noexcept;
        juce::uint8* at (int column, int row) noexcept { return levels.data() + (size_t) (row * pitch + 2 * (pad + column)); }
    };

    // Consecutive segments are covered as one straight chord while every
    // point between lies within `chordTolerance` of it: a trace that lingers
    // puts hundreds of points within a pixel, and each would cost as much as
    // a long segment. The picture moves by no more than the tolerance.
    static constexpr float chordTolerance = 1.0f / 32.0f;
    void startChord (juce::Point<float> point) noexcept;
    void extendChord (juce::Point<float> point) noexcept;
    void extendChordWithAvx (juce::Point<float> point) noexcept;
    void extendChordWithAvx512 (juce::Point<float> point) noexcept;
    void finishChord() noexcept;
    void addSegment (juce::Point<float> a, juce::Point<float> b) noexcept;
    // A segment whose rows run along `grid`'s rows, from a to b downwards, no
    // wider than it is tall.
    void coverAlong (Grid& grid, juce::Point<float> a, juce::Point<float> b, int slope) noexcept;
    template <int lanes>
    void coverRows (Grid& grid, juce::Point<float> a, juce::Point<float> b, int slope) noexcept;
    // A round end or join: a disc of the larger of two segments' levels.
    void coverDisc (juce::Point<float> centre, int slope, int otherSlope) noexcept;
    // Covers the disc at the last segment's end unless the next one joins there.
    void finishEnd() noexcept;
    void mergeDown() noexcept;
    void useTables (float narrowWidth, float wideWidth);

    Grid across, down;
    int width = 0, height = 0;
    std::shared_ptr<const Tables> tables;
    // Where a segment is clipped to, the grid and the stroke's reach about it.
    juce::Rectangle<float> reached;

    // The chord being extended: its start and the points since, the last of
    // them its end so far.
    juce::Point<float> chordStart;
    std::array<juce::Point<float>, 8> chordBetween;
    int chordPoints = 0;

    // The end of the last segment, whose disc waits for the next segment.
    juce::Point<float> endPoint;
    int endSlope = 0;
    bool pendingEnd = false;
};
