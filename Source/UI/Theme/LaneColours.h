#pragma once

#include <juce_graphics/juce_graphics.h>

// The colour of a pattern lane (0 volume, 1 width, 2 pan, 3 pitch, 4 time,
// 5 grain); lanes outside 0..5 are clamped.
juce::Colour getLaneColour (int lane);
