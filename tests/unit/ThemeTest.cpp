/*
 * Checks what the theme code hands out: palette colours by role, lane colours by lane number,
 * fonts by height and weight, and the one manager object. Colours are compared as exact ARGB
 * numbers, while shared objects are compared by address, so an equal copy would not pass. The test
 * of substituted characters turns laid-out text into outlines, so that a real glyph can be told by
 * its shape from the box the embedded face draws for a character it lacks.
 */
#include "UI/Theme/LaneColours.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <thread>

TEST (Theme, PaletteHoldsTheTwentyNineRoles)
{
    using P = Theme::Palette;
    // Rows must stay in role order, because the loop below also takes the row number as the
    // expected role: the tenth row, textStrong, has to be role 9.
    const std::pair<int, juce::uint32> expected[] = {
        { P::background, 0xff070707 },    { P::surface, 0xff070707 },           { P::surfaceRaised, 0xff101010 },
        { P::surfaceHigh, 0xff242424 },   { P::field, 0xff0b0b0b },             { P::surfaceSunken, 0xff070707 },
        { P::surfaceDeep, 0xff0c0c0c },   { P::grid, 0xff222222 },              { P::textBright, 0xfff2f2f2 },
        { P::textStrong, 0xc7ffffff },    { P::textFaint, 0x8cffffff },         { P::border, 0xff333333 },
        { P::borderFocused, 0xff4a4a4a }, { P::text, 0xffffffff },              { P::textSecondary, 0xccffffff },
        { P::textTertiary, 0x99ffffff },  { P::textDisabled, 0xff666666 },      { P::textMuted, 0xff8a8a8a },
        { P::accent, 0xff5cdcff },        { P::accentText, 0xff5cdcff },        { P::onAccent, 0xff070707 },
        { P::hover, 0xff1f1f1f },         { P::selection, 0x2e5cdcff },         { P::scrim, 0xaa000000 },
        { P::tooltipBackground, 0xff0f0f0f }, { P::tooltipBorder, 0x615cdcff }, { P::textEmphasis, 0xebffffff },
        { P::accentAlt, 0xff5cdcff },     { P::error, 0xffd32f2f },
    };
    // Stops before the palette is indexed if a role was added or removed without a row here.
    // Together with the order check it proves that the roles run from 0 to numRoles - 1 without
    // gaps or repeats.
    ASSERT_EQ (std::size (expected), (size_t) P::numRoles);

    const auto& palette = Theme::getPalette();
    for (size_t i = 0; i < std::size (expected); ++i)
    {
        EXPECT_EQ (expected[i].first, (int) i) << "roles are indexed in table order";
        EXPECT_EQ (palette[expected[i].first].getARGB(), expected[i].second) << "role " << i;
    }
    // Repeated calls return the same object, not an equal copy.
    EXPECT_EQ (&Theme::getPalette(), &palette);
}

TEST (Theme, LaneColoursAreClampedToTheSixLanes)
{
    // Out-of-range lanes take the nearest end: -3 gives lane 0's 0xff5cdcff and 9 gives lane 5's
    // 0xffa78bfa. The int limits would expose index arithmetic that overflows before the clamp.
    const std::pair<int, juce::uint32> cases[] = {
        { 0, 0xff5cdcff },  { 1, 0xff999999 }, { 2, 0xff4caf50 }, { 3, 0xff8b5cf6 },
        { 4, 0xfff59e0b },  { 5, 0xffa78bfa }, { -3, 0xff5cdcff }, { 9, 0xffa78bfa },
        { std::numeric_limits<int>::min(), 0xff5cdcff }, { std::numeric_limits<int>::max(), 0xffa78bfa },
    };
    for (const auto& [lane, argb] : cases)
        EXPECT_EQ (getLaneColour (lane).getARGB(), argb) << "lane " << lane;
}

TEST (Theme, FontsComeFromTheTwoEmbeddedTypefaces)
{
    // Asking for bold first still makes both faces once.
    const auto bold = Theme::getFont (32.0f, true);
    const auto a = Theme::getFont (13.0f, false);
    const auto b = Theme::getFont (13.0f, false);
    // The height differs but the face must not; 7.5 also shows that heights are not rounded to
    // whole numbers.
    const auto fractional = Theme::getFont (7.5f, false);

    // Fatal, since the lines below dereference this pointer.
    ASSERT_NE (a.getTypefacePtr(), nullptr);
    EXPECT_EQ (a.getTypefacePtr().get(), b.getTypefacePtr().get());
    EXPECT_EQ (a.getTypefacePtr().get(), fractional.getTypefacePtr().get());
    EXPECT_NE (a.getTypefacePtr().get(), bold.getTypefacePtr().get());
    EXPECT_EQ (Theme::getFont (9.5f, true).getTypefacePtr().get(), bold.getTypefacePtr().get());

    EXPECT_EQ (a.getTypefacePtr()->getName(), "JetBrains Mono");
    EXPECT_EQ (bold.getTypefacePtr()->getName(), "JetBrains Mono");
    // Both weights report the same family name, so the style is what tells them apart.
    EXPECT_EQ (a.getTypefacePtr()->getStyle(), "Regular");
    EXPECT_EQ (bold.getTypefacePtr()->getStyle(), "Bold");

    EXPECT_FLOAT_EQ (a.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (fractional.getHeight(), 7.5f);
    EXPECT_FLOAT_EQ (bold.getHeight(), 32.0f);

    // A monospaced face: every glyph advances the same.
    EXPECT_FLOAT_EQ (a.getStringWidthFloat ("iiii"), a.getStringWidthFloat ("WWWW"));
    // Rules out the equality above holding only because both widths are zero.
    EXPECT_GT (a.getStringWidthFloat ("WWWW"), 0.0f);
}

namespace
{
    // Lays the text out from x 0 on baseline 0 and returns one glyph's outline where it stands in
    // the line, so a later glyph's path includes the offset of those before it. An index past the
    // last glyph gives an empty path, just as a glyph without an outline does.
    juce::Path glyphPath (const juce::Font& font, const juce::String& text, int glyph)
    {
        juce::GlyphArrangement arrangement;
        arrangement.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        if (glyph < arrangement.getNumGlyphs())
            arrangement.getGlyph (glyph).createPath (path);
        return path;
    }
}

// Characters the embedded face lacks come from a system font that has them, not as
// the embedded face's box; what the embedded face has keeps its shape and advance.
TEST (Theme, FontsDrawCharactersTheEmbeddedFaceLacksWithASystemFont)
{
    for (const auto bold : { false, true })
    {
        const auto font = Theme::getFont (24.0f, bold);
        // U+0378 is unassigned: no font has it, so it shows the embedded face's box.
        const auto box = glyphPath (font, juce::String::charToString (0x0378), 0);
        // With an empty box, the comparison against it below would prove nothing.
        ASSERT_FALSE (box.isEmpty());

        const std::pair<const char*, juce::juce_wchar> cases[] = {
            { "Chinese", 0x4e2d }, { "Japanese", 0x3042 }, { "Arabic", 0x0639 }, { "Hebrew", 0x05e9 }, { "emoji", 0x1f3b9 },
        };
        for (const auto& [script, character] : cases)
        {
            const auto alone = glyphPath (font, juce::String::charToString (character), 0);
            EXPECT_FALSE (alone.isEmpty()) << script << (bold ? " bold" : "");
            // Needed beside the check for emptiness, because a character that drew nothing would
            // also differ from the box.
            EXPECT_FALSE (alone == box) << script << (bold ? " bold" : "") << " draws as a box";

            // Mixed into Latin text: the Latin glyphs keep their shapes and advances.
            const auto mixed = juce::String ("Ab") + juce::String::charToString (character) + "c";
            juce::GlyphArrangement arrangement;
            arrangement.addLineOfText (font, mixed, 0.0f, 0.0f);
            // Fatal because glyphs 2 and 3 are read below. The count also shows that the emoji,
            // which lies beyond U+FFFF, becomes a single glyph.
            ASSERT_EQ (arrangement.getNumGlyphs(), 4) << script;
            EXPECT_TRUE (glyphPath (font, mixed, 0) == glyphPath (font, "Ab", 0)) << script;
            EXPECT_TRUE (glyphPath (font, mixed, 1) == glyphPath (font, "Ab", 1)) << script;
            EXPECT_FLOAT_EQ (arrangement.getGlyph (2).getLeft(), font.getStringWidthFloat ("Ab")) << script;
            const auto placed = glyphPath (font, mixed, 2).getBounds();
            // The lone character was laid out at x 0, so its bounds are moved to where the third
            // glyph starts. The comparisons allow 0.01 because adding the offset can round the
            // coordinates.
            const auto expected = alone.getBounds().translated (arrangement.getGlyph (2).getLeft(), 0.0f);
            EXPECT_NEAR (placed.getX(), expected.getX(), 0.01f) << script;
            EXPECT_NEAR (placed.getWidth(), expected.getWidth(), 0.01f) << script;
            EXPECT_NEAR (placed.getBottom(), expected.getBottom(), 0.01f) << script;
            // The advance of the substituted glyph has to carry through to the text after it, with
            // no gap or overlap before the c.
            EXPECT_FLOAT_EQ (arrangement.getGlyph (3).getLeft(), arrangement.getGlyph (2).getRight()) << script;
            // Measuring the string and laying it out must agree on the width; -1 takes in all
            // glyphs from the first.
            EXPECT_NEAR (font.getStringWidthFloat (mixed), arrangement.getBoundingBox (0, -1, false).getRight(), 0.01f) << script;
        }
    }
}

TEST (Theme, ManagerIsOneObjectForTheWholeProcess)
{
    auto* first = &Theme::Manager::getInstance();
    Theme::Manager* fromThread = nullptr;
    std::thread other ([&] { fromThread = &Theme::Manager::getInstance(); });
    // Joining first makes the thread's write to fromThread visible to the comparison, and
    // destroying a std::thread that is still joinable would end the process.
    other.join();
    EXPECT_EQ (first, fromThread);
    EXPECT_EQ (first, &Theme::Manager::getInstance());
}
