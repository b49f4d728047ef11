#pragma once

#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

// A palette colour for paint code; the theme object is made to exist before the
// palette is read.
inline juce::Colour paletteColour (Theme::Palette::Role role)
{
    Theme::Manager::getInstance();
    return Theme::getPalette()[role];
}

// A palette colour with its alpha byte replaced.
inline juce::Colour paletteColour (Theme::Palette::Role role, juce::uint8 alpha)
{
    return paletteColour (role).withAlpha (alpha);
}

// The colour with its alpha multiplied by `amount` (at least 0), capped at 255;
// red, green and blue stay.
inline juce::Colour scaledAlpha (juce::Colour colour, float amount)
{
    return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * amount)));
}
