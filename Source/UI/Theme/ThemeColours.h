#pragma once

#include <juce_graphics/juce_graphics.h>

// Twenty process-wide colours named after the palette roles they mirror. They
// hold load-time values until the first CustomLookAndFeel copies the palette
// into them; only CustomLookAndFeel::applyTheme writes them. Message thread only.
namespace Theme::Colours
{
extern juce::Colour background;
extern juce::Colour surface;
extern juce::Colour surfaceRaised;
extern juce::Colour field;
extern juce::Colour border;
extern juce::Colour borderFocused;
extern juce::Colour text;
extern juce::Colour textSecondary;
extern juce::Colour textTertiary;
extern juce::Colour textDisabled;
extern juce::Colour accent;
extern juce::Colour accentText;
extern juce::Colour hover;
extern juce::Colour selection;
extern juce::Colour scrim;
extern juce::Colour tooltipBackground;
extern juce::Colour tooltipBorder;
extern juce::Colour textEmphasis;
extern juce::Colour accentAlt;
extern juce::Colour error;
}
