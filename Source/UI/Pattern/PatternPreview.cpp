#include "UI/Pattern/PatternPreview.h"

#include "UI/Theme/LaneColours.h"
#include "UI/Theme/PaletteColour.h"

namespace
{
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

    juce::PathStrokeType strokeOf (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    }
}

namespace PatternPreview
{
void draw (juce::Graphics& g, const VolumePattern& pattern, const std::array<bool, 6>& activeLanes,
           juce::Rectangle<int> area)
{
    const int count = pattern.steps.size();
    if (count == 0)
        return;

    const int side = std::min (area.getWidth(), area.getHeight());
    Square s;
    s.side = (float) side;
    s.top = (float) (area.getY() + area.getHeight() / 2 - side / 2);
    s.left = (float) (area.getX() + area.getWidth() / 2 - side / 2);
    s.bottom = s.top + s.side;
    s.cell = s.side / (float) count;
    const float middle = s.top + s.side * 0.5f;

    g.setColour (paletteColour (Theme::Palette::grid).withAlpha (0.3f));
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
        const auto path = steppedLine (s, count, [&] (int i)
        {
            const float v = i < values.size() ? values.getUnchecked (i) : shape.fallback;
            return s.bottom - shape.height (v) * s.side;
        });
        g.setColour (colour.withAlpha ((juce::uint8) 107));
        g.strokePath (path, strokeOf (1.0f));
    }

    const auto volumeColour = getLaneColour (PatternLanes::volume);
    const auto outline = steppedLine (s, count, [&] (int i) { return s.bottom - pattern.steps.getUnchecked (i) * s.side; });

    auto filled = outline;
    filled.lineTo (s.left + s.side, s.bottom);
    filled.lineTo (s.left, s.bottom);
    filled.closeSubPath();

    const float centreX = s.left + s.side * 0.5f;
    g.setGradientFill (juce::ColourGradient (volumeColour.withAlpha ((juce::uint8) 38), centreX, s.top,
                                             volumeColour.withAlpha ((juce::uint8) 13), centreX, s.bottom, false));
    g.fillPath (filled);
    g.setColour (volumeColour);
    g.strokePath (outline, strokeOf (1.25f));
}
}
