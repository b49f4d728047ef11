#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Twenty named line icons (white strokes on a 24x24 view box), each known under
// a main name and a few aliases compared without regard to case and without
// trimming.

// The icon's SVG text, or null when no icon has that name.
const char* getIconSvg (const juce::String& name);

// A new drawable parsed from the icon's SVG text; null for an unknown name.
std::unique_ptr<juce::Drawable> createIconDrawable (const juce::String& name);

// The shared, process-wide drawable of the icon (null for an unknown name). The
// caller does not own it and must not change it.
const juce::Drawable* getIconDrawable (const juce::String& name);

// Draws the icon recoloured from white to `colour`, scaled uniformly to fit the
// area and centred. False when nothing was drawn (empty name or area, unknown icon).
// Message thread only: the recoloured copies are kept for the next call.
bool drawIcon (juce::Graphics& g, const juce::String& name, const juce::Rectangle<float>& area, juce::Colour colour);
