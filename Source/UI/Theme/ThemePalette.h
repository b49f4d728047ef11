#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Theme
{
// The 29 colour roles every own widget draws with, read by role:
// Theme::getPalette()[Theme::Palette::accent].
struct Palette
{
    enum Role
    {
        background,
        surface,
        surfaceRaised,
        surfaceHigh,
        field,
        surfaceSunken,
        surfaceDeep,
        grid,
        textBright,
        textStrong,
        textFaint,
        border,
        borderFocused,
        text,
        textSecondary,
        textTertiary,
        textDisabled,
        textMuted,
        accent,
        accentText,
        onAccent,
        hover,
        selection,
        scrim,
        tooltipBackground,
        tooltipBorder,
        textEmphasis,
        accentAlt,
        error,
        numRoles
    };

    juce::Colour operator[] (int role) const { return colours[(size_t) role]; }

    std::array<juce::Colour, numRoles> colours;
};

// The fixed palette, built on the first call (thread-safe) and never changed.
const Palette& getPalette();
}
