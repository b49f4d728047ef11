/*
 * Both edges of a cell are rounded from the full width, so rounding errors don't add up. Three
 * cells in 100 pixels have edges at 0, 33, 67 and 100 and become 0-31, 35-65 and 69-100.
 */
#include "UI/Pattern/LayoutEqualCells.h"

void layoutEqualCells (const juce::Rectangle<int>& area, int count, juce::Rectangle<int>* cells)
{
    if (count < 1 || cells == nullptr)
        return;

    const auto width = (float) area.getWidth();
    const auto n = (float) count;
    for (int i = 0; i < count; ++i)
    {
        const int start = juce::roundToInt ((float) i * width / n);
        const int end = juce::roundToInt ((float) (i + 1) * width / n);
        const int lead = i > 0 ? 2 : 0;
        const int trail = i < count - 1 ? 2 : 0;
        cells[i] = { area.getX() + start + lead, area.getY(),
                     juce::jmax (0, juce::jmax (0, end - start - lead) - trail), area.getHeight() };
    }
}
