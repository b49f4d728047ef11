#pragma once

#include <juce_graphics/juce_graphics.h>

// Splits an area into `count` equal cells side by side with 4 pixels between
// neighbours; the outer cells touch the area's edges. Writes nothing for a
// count below 1; a cell never gets a negative width.
void layoutEqualCells (const juce::Rectangle<int>& area, int count, juce::Rectangle<int>* cells);
