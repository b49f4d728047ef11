#include "UI/Layout/EditorLayout.h"

#include <algorithm>

namespace
{
    constexpr int margin = 16;
    constexpr int bottomRowHeight = 148;
    constexpr int globalWidth = 152;
    constexpr int duckingWidth = 100;
    constexpr int headerStrip = 52;
    constexpr int toolbarHeight = 44;
}

EditorLayout EditorLayout::compute (int width, int height)
{
    const auto w = std::max (width, 0);
    const auto h = std::max (height, 0);
    EditorLayout layout;
    layout.cover = { 0, 0, w, h };

    // Bottom row: margin, sequencer, gap, global, gap, ducking, margin.
    const auto rowHeight = std::min (h, bottomRowHeight);
    const auto above = h - rowHeight;
    juce::Rectangle<int> row (0, above, w, rowHeight);
    row.removeFromBottom (margin);
    row.removeFromLeft (margin);
    layout.sequencer = row.removeFromLeft (std::max (w - 2 * margin - globalWidth - duckingWidth - 2 * margin, 0));
    row.removeFromLeft (margin);
    layout.global = row.removeFromLeft (globalWidth);
    row.removeFromLeft (margin);
    layout.ducking = row.removeFromLeft (duckingWidth);

    // Right panel: wide enough for the 8 x 4 pattern grid at the height above the row.
    const auto grid = std::max ((above - 56) / 4, 64) * 8 + 88;
    auto panelWidth = w < 800 ? std::min (std::max (w - 160, 0), grid) : std::min (w - 200, grid);
    panelWidth = std::min (panelWidth, w);
    const auto left = w - panelWidth;
    layout.panel = { left + margin, margin, std::max (panelWidth - 2 * margin, 0), std::max (above - 2 * margin, 0) };

    // Left column: header, toolbar and the stereo display in what is left.
    juce::Rectangle<int> column (std::min (left, margin), 0, std::max (left - margin, 0), above);
    auto strip = column.removeFromTop (headerStrip);
    strip.removeFromTop (margin);
    layout.header = strip;
    column.removeFromTop (margin);
    layout.toolbar = column.removeFromTop (toolbarHeight);
    column.removeFromTop (margin);
    column.removeFromBottom (margin);
    layout.stereoDisplay = column;
    return layout;
}
