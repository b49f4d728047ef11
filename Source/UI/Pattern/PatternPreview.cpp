/*
 * Paints a pattern into the largest square that fits centred in the given area, one equally wide
 * cell for each step. draw turns the values of a lane into one y for each cell; the y axis points
 * down, so heights are subtracted from the bottom edge. The volume fill is a closed path from
 * steppedLine, while the lines themselves go as plain levels from levelsOf to fillSteppedLine.
 * Painting runs back to front: guides, secondary lanes, volume fill, volume line. No state is kept
 * between calls.
 */
#include "UI/Pattern/PatternPreview.h"

#include "UI/Theme/LaneColours.h"
#include "UI/Theme/PaletteColour.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The picture's frame in the coordinates of the Graphics; cell is the width of one step.
    struct Square
    {
        float left, top, side, bottom, cell;
    };

    // A lane as drawn: its height for a value, and the value of steps it does not have.
    struct LaneShape
    {
        int lane;
        float fallback;
        float (*height) (float value); // 0 at the bottom of the square, 1 at the top
    };

    // Drawn in this order, so a later row covers an earlier one. Each height clamps its value
    // first, which keeps the line within the square. A pan of -0.5 lies at 0.25 and a pitch of 7
    // at 19 / 24, about 0.79. The fallbacks of pan, width and pitch land on the middle, those of
    // time and grain on the bottom.
    const LaneShape secondaryLanes[] = {
        { PatternLanes::pan, 0.0f, [] (float v) { return (juce::jlimit (-1.0f, 1.0f, v) + 1.0f) * 0.5f; } },
        { PatternLanes::width, 1.0f, [] (float v) { return juce::jlimit (0.0f, 2.0f, v) * 0.5f; } },
        { PatternLanes::pitch, 0.0f, [] (float v) { return (juce::jlimit (-12.0f, 12.0f, v) + 12.0f) / 24.0f; } },
        { PatternLanes::time, 0.0f, [] (float v) { return juce::jlimit (0.0f, 1.0f, v); } },
        { PatternLanes::grain, 0.0f, [] (float v) { return juce::jlimit (0.0f, 1.0f, v); } },
    };

    // Horizontal through each step's cell, vertical at the cell boundaries.
    template <typename YOf>
    juce::Path steppedLine (const Square& s, int count, YOf&& yOf)
    {
        juce::Path path;
        // Reads the first cell before the loop, so count must be at least 1; draw has returned by
        // then for a pattern without steps.
        path.startNewSubPath (s.left, yOf (0));
        for (int i = 0; i < count; ++i)
        {
            const float x = s.left + (float) (i + 1) * s.cell;
            path.lineTo (x, yOf (i));
            if (i + 1 < count)
                path.lineTo (x, yOf (i + 1));
        }
        return path;
    }

    // Works out each y once, because fillSteppedLine looks at a level several times while it
    // searches for turns.
    template <typename YOf>
    std::vector<float> levelsOf (int count, YOf&& yOf)
    {
        std::vector<float> levels ((size_t) count);
        for (int i = 0; i < count; ++i)
            levels[(size_t) i] = yOf (i);
        return levels;
    }
}

namespace PatternPreview
{
void fillSteppedLine (juce::Graphics& g, const std::vector<float>& levels, float left, float cell, float width)
{
    // A corner's upright takes both its mitred corners whole and the runs
    // across stop at its sides, so that no two rectangles overlap: JUCE adds
    // the coverage of the rectangles of one shape, which is the union's only
    // where they merely meet. The ends stop square.
    const auto count = (int) levels.size();
    const float half = width * 0.5f;
    juce::RectangleList<float> runs;
    runs.ensureStorageAllocated (2 * count);
    const auto turnsAt = [&] (int boundary) { return levels[(size_t) boundary - 1] != levels[(size_t) boundary]; };
    // With levels 10, 10, 4, left 0, cell 10 and width 2, the runs are x 0 to 10 and 10 to 19 at y
    // 9 to 11, the upright is x 19 to 21 at y 3 to 11, and the last run is x 21 to 30 at y 3 to 5.
    // They touch but never overlap.
    for (int i = 0; i < count; ++i)
    {
        const float y = levels[(size_t) i];
        const float start = left + (float) i * cell + (i > 0 && turnsAt (i) ? half : 0.0f);
        const float end = left + (float) (i + 1) * cell - (i + 1 < count && turnsAt (i + 1) ? half : 0.0f);
        // A cell no wider than the line, with a turn on both sides, has no run left; its uprights
        // cover it.
        if (end > start)
            runs.addWithoutMerging ({ start, y - half, end - start, width });
        if (i + 1 < count && turnsAt (i + 1))
        {
            const float next = levels[(size_t) i + 1];
            runs.addWithoutMerging ({ left + (float) (i + 1) * cell - half, std::min (y, next) - half, width, std::abs (next - y) + width });
        }
    }
    g.fillRectList (runs);
}

void draw (juce::Graphics& g, const VolumePattern& pattern, const std::array<bool, 6>& activeLanes,
           juce::Rectangle<int> area)
{
    const int count = pattern.steps.size();
    if (count == 0)
        return;

    const int side = std::min (area.getWidth(), area.getHeight());
    Square s;
    s.side = (float) side;
    // Halving in whole pixels keeps the square on the pixel grid: an area of 60 x 41 at the origin
    // gives side 41, left 30 - 20 = 10 and top 0.
    s.top = (float) (area.getY() + area.getHeight() / 2 - side / 2);
    s.left = (float) (area.getX() + area.getWidth() / 2 - side / 2);
    s.bottom = s.top + s.side;
    s.cell = s.side / (float) count;
    const float middle = s.top + s.side * 0.5f;

    g.setColour (paletteColour (Theme::Palette::grid).withAlpha (0.3f));
    // A rounded y puts each guide on one full row of pixels instead of smearing it over two.
    for (const float y : { s.bottom, middle, s.top })
        g.fillRect (s.left, (float) juce::roundToInt (y), s.side, 1.0f);

    for (const auto& shape : secondaryLanes)
    {
        if (! activeLanes[(size_t) shape.lane])
            continue;

        const auto colour = getLaneColour (shape.lane);
        if (shape.lane != PatternLanes::grain)
        {
            g.setColour (colour.withAlpha ((juce::uint8) 36));
            g.fillRect (s.left, (float) juce::roundToInt (middle), s.side, 1.0f);
        }

        const auto& values = pattern.getLane (shape.lane);
        const auto levels = levelsOf (count, [&] (int i)
        {
            // A lane may hold fewer values than the pattern has steps; the rest are drawn at the
            // fallback.
            const float v = i < values.size() ? values.getUnchecked (i) : shape.fallback;
            return s.bottom - shape.height (v) * s.side;
        });
        g.setColour (colour.withAlpha ((juce::uint8) 107));
        fillSteppedLine (g, levels, s.left, s.cell, 1.0f);
    }

    const auto volumeColour = getLaneColour (PatternLanes::volume);
    const auto volumeAt = [&] (int i) { return s.bottom - pattern.steps.getUnchecked (i) * s.side; };

    auto filled = steppedLine (s, count, volumeAt);
    // Closes the outline along the bottom edge, so that the fill covers the area under the line.
    filled.lineTo (s.left + s.side, s.bottom);
    filled.lineTo (s.left, s.bottom);
    filled.closeSubPath();

    const float centreX = s.left + s.side * 0.5f;
    // The gradient spans the square, not the filled shape, so a given height has the same tint
    // whatever the pattern's peak.
    g.setGradientFill (juce::ColourGradient (volumeColour.withAlpha ((juce::uint8) 38), centreX, s.top,
                                             volumeColour.withAlpha ((juce::uint8) 13), centreX, s.bottom, false));
    g.fillPath (filled);
    g.setColour (volumeColour);
    fillSteppedLine (g, levelsOf (count, volumeAt), s.left, s.cell, 1.25f);
}
}
