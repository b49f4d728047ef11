/*
 * Picks border, fill and text colours by a fixed order of tests: disabled beats role, the
 * destructive role beats toggled, and down beats highlighted.
 */
#include "UI/Theme/ButtonColours.h"

#include "UI/Theme/ThemeColours.h"

namespace
{
// Destructive buttons use their own red, not a palette entry.
const juce::Colour destructiveRed { 0xffef4444 };

// Replaces the colour's alpha instead of multiplying it.
juce::Colour at (juce::Colour colour, juce::uint8 alpha)
{
    return colour.withAlpha (alpha);
}

// Toggling changes the text in every state but the fill only at rest, where alpha 0x33 replaces
// 0x0d.
ButtonColours destructiveColours (bool highlighted, bool down, bool toggled)
{
    namespace C = Theme::Colours;
    const auto text = toggled ? juce::Colour (0xf2ef4444) : at (C::text, 0xeb);
    if (down)
        return { at (destructiveRed, 0xe6), at (destructiveRed, 0x2e), text };
    if (highlighted)
        return { at (destructiveRed, 0xbf), at (destructiveRed, 0x1f), text };
    return { at (destructiveRed, 0x8c), at (destructiveRed, toggled ? 0x33 : 0x0d), text };
}
}

ButtonColours getButtonColours (ButtonRole role, bool enabled, bool highlighted, bool down, bool toggled)
{
    namespace C = Theme::Colours;

    if (! enabled)
        return { at (C::border, 0x8c), at (C::surface, 0x0f), C::textDisabled };

    if (role == ButtonRole::destructive)
        return destructiveColours (highlighted, down, toggled);

    // A toggled normal button looks like a primary one. Highlighting makes no difference in this
    // branch.
    if (role == ButtonRole::primary || toggled)
    {
        if (down)
            return { at (C::accent, 0xff), at (C::accent, 0x47), at (C::accentText, 0xfa) };
        return { at (C::accent, 0xf2), at (C::accent, 0x33), at (C::accentText, 0xfa) };
    }

    if (down)
        return { C::borderFocused, C::hover, at (C::text, 0xfa) };
    if (highlighted)
        return { C::borderFocused, at (C::hover, 0xa6), at (C::text, 0xf2) };
    return { C::border, juce::Colour (0x00000000), at (C::text, 0xe6) };
}
