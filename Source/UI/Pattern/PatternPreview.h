#pragma once

#include "Patterns/VolumePattern.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

// The small picture of a pattern's lanes on a thumbnail: guide lines, the active
// secondary lanes as faint stepped lines and the volume lane, filled, on top.
namespace PatternPreview
{
    // Draws into the square centred in `area`; activeLanes says which of lanes 1..5 to draw.
    void draw (juce::Graphics& g, const VolumePattern& pattern, const std::array<bool, 6>& activeLanes,
               juce::Rectangle<int> area);
}
