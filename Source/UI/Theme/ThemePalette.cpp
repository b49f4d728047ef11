/*
 * Builds the palette from a table whose order is its only link to the roles: entry n becomes the
 * colour of role n in the enum. getPalette runs makePalette once and then hands out a reference to
 * the same object, so callers share it without a copy.
 */
#include "UI/Theme/ThemePalette.h"

#include <algorithm>
#include <iterator>

namespace Theme
{
namespace
{
constexpr juce::uint32 white = 0xffffffff;
constexpr juce::uint32 accentBase = 0xff5cdcff;

// The base colour with its alpha byte replaced.
constexpr juce::uint32 atAlpha (juce::uint32 base, juce::uint32 alpha)
{
    // `alpha` must be within 0..255, as higher bits are shifted out. atAlpha (accentBase, 0x2e)
    // joins 0x2e000000 and 0x005cdcff into 0x2e5cdcff.
    return (alpha << 24) | (base & 0x00ffffffu);
}

Palette makePalette()
{
    // The array has no stated size, so that its length is the number of entries written and the
    // assertion below can check it. A new role needs its colour at the same position here as in
    // the enum.
    const juce::Colour colours[] = {
        juce::Colour (0xff070707),            // background
        juce::Colour (0xff070707),            // surface
        juce::Colour (0xff101010),            // surfaceRaised
        juce::Colour (0xff242424),            // surfaceHigh
        juce::Colour (0xff0b0b0b),            // field
        juce::Colour (0xff070707),            // surfaceSunken
        juce::Colour (0xff0c0c0c),            // surfaceDeep
        juce::Colour (0xff222222),            // grid
        juce::Colour (0xfff2f2f2),            // textBright
        juce::Colour (atAlpha (white, 0xc7)), // textStrong
        juce::Colour (atAlpha (white, 0x8c)), // textFaint
        juce::Colour (0xff333333),            // border
        juce::Colour (0xff4a4a4a),            // borderFocused
        juce::Colour (white),                 // text
        juce::Colour (atAlpha (white, 0xcc)), // textSecondary
        juce::Colour (atAlpha (white, 0x99)), // textTertiary
        juce::Colour (0xff666666),            // textDisabled
        juce::Colour (0xff8a8a8a),            // textMuted
        juce::Colour (accentBase),            // accent
        juce::Colour (accentBase),            // accentText
        juce::Colour (0xff070707),            // onAccent
        juce::Colour (0xff1f1f1f),            // hover
        juce::Colour (atAlpha (accentBase, 0x2e)), // selection
        juce::Colour (0xaa000000),            // scrim
        juce::Colour (0xff0f0f0f),            // tooltipBackground
        juce::Colour (atAlpha (accentBase, 0x61)), // tooltipBorder
        juce::Colour (atAlpha (white, 0xeb)), // textEmphasis
        juce::Colour (accentBase),            // accentAlt
        juce::Colour (0xffd32f2f),            // error
    };
    // Catches a role added or removed on one side only. Two entries in swapped places keep the
    // count and still compile.
    static_assert (std::size (colours) == Palette::numRoles, "one colour per role");

    Palette p;
    // Equal lengths, asserted above, make this fill the palette's array exactly.
    std::copy (std::begin (colours), std::end (colours), p.colours.begin());
    return p;
}
}

const Palette& getPalette()
{
    static const Palette palette = makePalette();
    return palette;
}
}
