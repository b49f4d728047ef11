#pragma once

#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

// A palette colour for the pattern views' paint code; the theme object is made
// to exist before the palette is read.
inline juce::Colour paletteColour (Theme::Palette::Role role)
{
    Theme::Manager::getInstance();
    return Theme::getPalette()[role];
}
