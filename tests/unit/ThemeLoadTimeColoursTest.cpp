// The theme colour variables are process state: this executable checks them
// before any look and feel exists, so it must stay one test in its own file.
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/ThemeColours.h"
#include "UI/Theme/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
// Ties a colour variable to the palette role it must match later and to the value it starts with,
// so one row serves the checks before and after a look and feel is made.
struct ColourVariable
{
    const char* name;
    // An address, not a copied colour, so each loop in the test reads what the variable holds at
    // that moment.
    const juce::Colour* variable;
    int paletteRole;
    // ARGB with alpha in the top byte: 0x2e5cdcff is the colour 0x5cdcff at alpha 46 of 255.
    juce::uint32 loadTimeValue;
};

const ColourVariable colourVariables[] = {
    { "background", &Theme::Colours::background, Theme::Palette::background, 0xff070707 },
    { "surface", &Theme::Colours::surface, Theme::Palette::surface, 0xff121212 },
    { "surfaceRaised", &Theme::Colours::surfaceRaised, Theme::Palette::surfaceRaised, 0xff141414 },
    { "field", &Theme::Colours::field, Theme::Palette::field, 0xff0b0b0b },
    { "border", &Theme::Colours::border, Theme::Palette::border, 0xff2a2a2a },
    { "borderFocused", &Theme::Colours::borderFocused, Theme::Palette::borderFocused, 0xff3a3a3a },
    { "text", &Theme::Colours::text, Theme::Palette::text, 0xffffffff },
    { "textSecondary", &Theme::Colours::textSecondary, Theme::Palette::textSecondary, 0xccffffff },
    { "textTertiary", &Theme::Colours::textTertiary, Theme::Palette::textTertiary, 0x99ffffff },
    { "textDisabled", &Theme::Colours::textDisabled, Theme::Palette::textDisabled, 0xff666666 },
    { "accent", &Theme::Colours::accent, Theme::Palette::accent, 0xff5cdcff },
    { "accentText", &Theme::Colours::accentText, Theme::Palette::accentText, 0xff5cdcff },
    { "hover", &Theme::Colours::hover, Theme::Palette::hover, 0xff1f1f1f },
    { "selection", &Theme::Colours::selection, Theme::Palette::selection, 0x2e5cdcff },
    { "scrim", &Theme::Colours::scrim, Theme::Palette::scrim, 0xaa000000 },
    { "tooltipBackground", &Theme::Colours::tooltipBackground, Theme::Palette::tooltipBackground, 0xff121212 },
    { "tooltipBorder", &Theme::Colours::tooltipBorder, Theme::Palette::tooltipBorder, 0xff2a2a2a },
    { "textEmphasis", &Theme::Colours::textEmphasis, Theme::Palette::textEmphasis, 0xebffffff },
    { "accentAlt", &Theme::Colours::accentAlt, Theme::Palette::accentAlt, 0xff5cdcff },
    { "error", &Theme::Colours::error, Theme::Palette::error, 0xffd32f2f },
};
}

TEST (ThemeLoadTimeColours, HoldLoadTimeValuesUntilTheFirstLookAndFeelThenThePalette)
{
    const juce::ScopedJuceInitialiser_GUI messageLoop;
    // Fetched ahead of the first loop, which therefore also shows that asking for the palette
    // leaves the variables alone.
    const auto& palette = Theme::getPalette();

    for (const auto& c : colourVariables)
        EXPECT_EQ (c.variable->getARGB(), c.loadTimeValue) << c.name;

    // Six variables differ from the palette at load time.
    EXPECT_NE (Theme::Colours::border, palette[Theme::Palette::border]);
    EXPECT_NE (Theme::Colours::surface, palette[Theme::Palette::surface]);
    // Here the alpha differs too: the variable starts opaque as 0xff2a2a2a, while the palette
    // holds 0x615cdcff.
    EXPECT_NE (Theme::Colours::tooltipBorder, palette[Theme::Palette::tooltipBorder]);

    {
        // Its construction is what moves the variables to the palette values; all else between the
        // two loops only reads.
        CustomLookAndFeel first;
        for (const auto& c : colourVariables)
            EXPECT_EQ (c.variable->getARGB(), palette[c.paletteRole].getARGB()) << c.name;
        // The literal pins the result down: border started as 0xff2a2a2a, so a variable left
        // unchanged fails here whatever the palette holds.
        EXPECT_EQ (Theme::Colours::border.getARGB(), 0xff333333u);

        // Overlaps with first and is destroyed before it, so the block covers one look and feel
        // leaving while another lives, then the last one leaving.
        CustomLookAndFeel second;
    }

    // Looks and feels coming and going leave the palette values in place.
    CustomLookAndFeel third;
    for (const auto& c : colourVariables)
        EXPECT_EQ (c.variable->getARGB(), palette[c.paletteRole].getARGB()) << c.name;
}
