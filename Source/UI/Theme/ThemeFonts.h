#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Theme
{
// The only source of fonts: the embedded "JetBrains Mono" at a height in pixels,
// with characters it lacks drawn by a system font that has them. Both typefaces
// are made when first needed and shared by every font returned until JUCE
// shuts down.
juce::Font getFont (float height, bool bold);
}
