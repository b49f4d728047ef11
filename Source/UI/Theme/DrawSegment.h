#pragma once

#include <juce_graphics/juce_graphics.h>

// Draws one cell of a segmented selector: fill, 1-pixel outline and centred text,
// every alpha scaled by `amount` (clamped to 0..1), so a cell can fade in and out.
void drawSegment (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& text, bool selected,
                  const juce::Font& font, float amount);
