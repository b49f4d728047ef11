#pragma once

#include "Patterns/VolumePattern.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

// The small picture of a pattern's lanes on a thumbnail: guide lines, the active
// secondary lanes as faint stepped lines and the volume lane, filled, on top.
namespace PatternPreview
{
    // Draws into the square centred in `area`; activeLanes says which of lanes 1..5 to draw.
    void draw (juce::Graphics& g, const VolumePattern& pattern, const std::array<bool, 6>& activeLanes,
               juce::Rectangle<int> area);

    // A stepped line through `levels` (a y for each cell of `cell` width from
    // `left`, cells at least as wide as the line), as stroking it at `width`
    // with mitred corners and square ends draws it, filled as rectangles: a
    // stroke's outline costs several times more.
    void fillSteppedLine (juce::Graphics& g, const std::vector<float>& levels, float left, float cell, float width);
}
