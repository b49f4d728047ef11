/*
 * Turns the editor's size into pixel rectangles and maps points back to steps and values. Header
 * hangs its controls at fixed distances from the band's right edge, so a resize shifts them
 * without scaling, while Grid stretches with the editor. Both are rebuilt from the size, so they
 * agree only when given the same size and step count.
 */
#include "UI/Pattern/PatternEditorLayout.h"

#include <algorithm>

namespace PatternEditorLayout
{
juce::Rectangle<int> headerBounds (int width) noexcept
{
    return { 1, 1, width < 3 ? 0 : width - 2, headerHeight };
}

const HeaderControl Header::hitOrder[numControls] = {
    HeaderControl::laneVol, HeaderControl::laneWid, HeaderControl::lanePan,
    HeaderControl::lanePit, HeaderControl::laneTim, HeaderControl::laneGra,
    HeaderControl::liveRandom, HeaderControl::stepCount, HeaderControl::cancel,
    HeaderControl::restore, HeaderControl::reset, HeaderControl::save
};

Header::Header (juce::Rectangle<int> header) noexcept
    : right (header.getRight()),
      top (header.getY() + (header.getHeight() - controlHeight) / 2)
{
}

juce::Rectangle<int> Header::laneTab (int lane) const noexcept
{
    return { right - 572 + 40 * lane, top, 40, controlHeight };
}

juce::Rectangle<int> Header::tabStrip() const noexcept
{
    return { right - 572, top, 240, controlHeight };
}

juce::Rectangle<int> Header::bounds (HeaderControl control) const noexcept
{
    if (const int lane = laneOf (control); lane >= 0)
        return laneTab (lane);

    switch (control)
    {
        case HeaderControl::liveRandom: return { right - 324, top, 28, controlHeight };
        case HeaderControl::stepCount:  return { right - 288, top, 28, controlHeight };
        case HeaderControl::save:       return { right - 252, top, 64, controlHeight };
        case HeaderControl::reset:      return { right - 180, top, 64, controlHeight };
        case HeaderControl::restore:    return { right - 108, top, 64, controlHeight };
        case HeaderControl::cancel:     return { right - 36, top, 28, controlHeight };
        default:                        return {};
    }
}

// An editor of 706 by 400 with 16 steps gives top 69, width 640, height 298 and cells 40 wide.
// Without room or steps, cellWidth and rowHeight stay 0, so isSized() is false and stepAtX() never
// divides by zero.
Grid::Grid (int editorWidth, int editorHeight, int stepCount) noexcept : count (stepCount)
{
    const int a = std::max (editorHeight - 2, 0);
    const int m = std::min (a, headerHeight);
    const int r = std::max (a - m - 48, 0);

    top = m + 25;
    width = std::max (editorWidth - 66, 0);
    height = r - std::min (r, 8);

    if (width > 0 && height > 0 && count > 0)
    {
        cellWidth = (float) width / (float) count;
        rowHeight = (float) height;
    }
}

int Grid::stepAtX (float x) const noexcept
{
    if (! isSized())
        return -1;

    // With left 33 and cells 40 wide, x 113 gives step 2, while x 673 on the right edge gives 16
    // and is clamped to 15.
    const int step = (int) ((x - (float) left) / cellWidth);
    return std::clamp (step, 0, count - 1);
}

float Grid::valueAtY (float y) const noexcept
{
    if (! isSized())
        return 0.0f;

    const float yc = std::clamp (y, (float) top, (float) (top + height - 1));
    return std::clamp (1.0f - (yc - (float) top) / rowHeight, 0.0f, 1.0f);
}
}
