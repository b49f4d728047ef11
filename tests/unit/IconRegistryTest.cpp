/*
 * Tests that icons are found by name or alias and drawn in a chosen colour. The lookup cases
 * compare the pointers that the lookup functions return, so an alias must yield the very same data
 * as its main name. The drawing cases render into small transparent images, then check single
 * pixels or the box around the ink. The fixture supplies the blank images, the ink measurement and
 * the JUCE GUI runtime.
 */
#include "UI/Theme/IconRegistry.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Twenty names, and the contact sheet below is made exactly twenty cells wide, so a name added
// here needs a wider sheet too.
const char* const mainNames[] = { "pen-line", "x", "lock", "key-square", "dice-2", "dice", "activity",
                                   "power", "sliders-horizontal", "message-circle-warning", "chevron-left",
                                   "chevron-right", "undo-2", "redo-2", "star", "star-filled", "search",
                                   "folder-search", "rotate-ccw", "rotate-cw" };

class IconRegistry : public ::testing::Test
{
protected:
    // The last argument clears the image to transparent. The ink checks depend on it, since they
    // take every pixel with enough alpha as drawn.
    static juce::Image blank (int w, int h) { return juce::Image (juce::Image::ARGB, w, h, true); }

    // Alpha up to 0x40 (a quarter of full) does not count as ink, so the faint fringe of
    // antialiasing does not widen the box.
    static juce::Rectangle<int> inkBounds (const juce::Image& image)
    {
        return GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0x40; });
    }

    const juce::ScopedJuceInitialiser_GUI messageLoop;
};
}

TEST_F (IconRegistry, NamesAndAliasesFindTheirIcon)
{
    // name asked for -> the main name of the icon it gives ("" for none)
    const std::pair<const char*, const char*> cases[] = {
        { "pen-line", "pen-line" },          { "PENLINE", "pen-line" },        { "pencil", "pen-line" },
        { "edit", "pen-line" },              { "close", "x" },                 { "X", "x" },
        { "locked", "lock" },                { "keySquare", "key-square" },    { "keysquare", "key-square" },
        { "dice-2", "dice-2" },              { "dice-5", "dice" },             { "random", "dice" },
        { "pulse", "activity" },             { "live", "activity" },           { "power", "power" },
        { "slidersHorizontal", "sliders-horizontal" },
        { "bug", "message-circle-warning" }, { "bugReport", "message-circle-warning" },
        { "left", "chevron-left" },          { "arrow-right", "chevron-right" },
        { "undo", "rotate-ccw" },            { "redo", "rotate-cw" },          { "history-undo", "rotate-ccw" },
        { "undo-2", "undo-2" },              { "redo2", "redo-2" },            { "history-redo-2", "redo-2" },
        { "STAR", "star" },                  { "Favourite", "star" },          { "favorite", "star" },
        { "star-fill", "star-filled" },      { "favourite-filled", "star-filled" },
        { "magnifier", "search" },           { "find", "search" },
        { "browse", "folder-search" },       { "folder-search-2", "folder-search" },
        { "rotateCw", "rotate-cw" },
        // No trimming, no plurals, no partial names.
        { "stars", "" }, { " star", "" }, { "star ", "" }, { "", "" }, { "dice-3", "" }, { "pen", "" },
    };

    for (const auto& [asked, expected] : cases)
    {
        const auto* svg = getIconSvg (asked);
        // An expected name that starts with its terminator is empty and stands for "no icon": all
        // three lookups must then return null, and the comparisons with a main name are skipped.
        if (*expected == 0)
        {
            EXPECT_EQ (svg, nullptr) << asked;
            EXPECT_EQ (getIconDrawable (asked), nullptr) << asked;
            EXPECT_EQ (createIconDrawable (asked), nullptr) << asked;
            continue;
        }
        // Both sides are pointers, so this compares addresses, not SVG text. That the main names
        // exist at all is asserted in the next test.
        EXPECT_EQ (svg, getIconSvg (expected)) << asked;
        EXPECT_EQ (getIconDrawable (asked), getIconDrawable (expected)) << asked;
    }

    // The circular and the hooked arrows are different pictures.
    EXPECT_NE (getIconSvg ("undo"), getIconSvg ("undo-2"));
    EXPECT_NE (getIconSvg ("redo"), getIconSvg ("redo-2"));
}

TEST_F (IconRegistry, EveryIconParsesAndDrawsInsideItsArea)
{
    // One cell of 44 pixels for each name: a 36-pixel icon with a margin of 4. The last, index 19,
    // starts at 4 + 44 * 19 = 840 and ends at 876 of 880.
    juce::Image sheet (juce::Image::ARGB, 20 * 44, 44, true);
    juce::Graphics sheetGraphics (sheet);
    sheetGraphics.fillAll (juce::Colour (0xff070707));

    int index = 0;
    for (const auto* name : mainNames)
    {
        const juce::String svg (getIconSvg (name));
        EXPECT_TRUE (svg.startsWith ("<svg ")) << name;
        EXPECT_TRUE (svg.contains ("viewBox=\"0 0 24 24\"")) << name;
        // The text has to stand alone: currentColor and class names take their meaning from a
        // surrounding document or style sheet, which an icon drawn from a string does not have.
        EXPECT_FALSE (svg.contains ("currentColor")) << name;
        EXPECT_FALSE (svg.contains ("class=")) << name;

        ASSERT_NE (getIconDrawable (name), nullptr) << name;
        EXPECT_NE (createIconDrawable (name), nullptr) << name;

        auto image = blank (24, 24);
        juce::Graphics g (image);
        ASSERT_TRUE (drawIcon (g, name, { 2.0f, 2.0f, 20.0f, 20.0f }, juce::Colours::white)) << name;
        const auto ink = inkBounds (image);
        EXPECT_FALSE (ink.isEmpty()) << name;
        // The icon is drawn into 2 to 22 on both axes; the ink may reach from 1 to 23, which
        // leaves one pixel on each side for antialiased edges.
        EXPECT_TRUE (juce::Rectangle<int> (1, 1, 22, 22).contains (ink)) << name << " " << ink.toString();

        drawIcon (sheetGraphics, name, juce::Rectangle<float> (4.0f + 44.0f * (float) index, 4.0f, 36.0f, 36.0f),
                  juce::Colour (0xff5cdcff));
        ++index;
    }
    GuiTest::writePngIfRequested (sheet, "icons-all-20");
}

TEST_F (IconRegistry, DrawIconRecoloursACopyAndLeavesTheSharedDrawableWhite)
{
    const auto red = juce::Colour (0xffff0000);
    const auto green = juce::Colour (0xff00ff00);

    // Draws into a new image on each call, so no colour shines through from an earlier one. The
    // lambda can call blank without a capture because blank is static.
    const auto drawnIn = [] (const char* name, juce::Colour colour) {
        auto image = blank (48, 48);
        juce::Graphics g (image);
        drawIcon (g, name, { 0.0f, 0.0f, 48.0f, 48.0f }, colour);
        return image;
    };

    const auto colourAt = [] (const juce::Image& image, juce::Point<int> p) { return image.getPixelAt (p.x, p.y); };

    // The cross of "x" runs through the centre of the view box.
    EXPECT_EQ (colourAt (drawnIn ("x", red), { 24, 24 }), red);
    EXPECT_EQ (colourAt (drawnIn ("x", green), { 24, 24 }), green);

    // Kept copies never answer for another colour, also once more colours
    // were drawn than are kept.
    for (juce::uint32 blue = 0; blue < 300; ++blue)
        ASSERT_EQ (colourAt (drawnIn ("x", juce::Colour (0xff000000 | blue)), { 24, 24 }), juce::Colour (0xff000000 | blue));
    // The loop has drawn 300 distinct opaque colours: values above 255 spill into green, so 299 is
    // green 1, blue 43. Red must still come back exactly.
    EXPECT_EQ (colourAt (drawnIn ("x", red), { 24, 24 }), red);

    // Drawn directly, the shared drawable is still white.
    auto direct = blank (48, 48);
    {
        // The inner block ends the graphics context before the pixels are read.
        juce::Graphics g (direct);
        getIconDrawable ("x")->drawWithin (g, { 0.0f, 0.0f, 48.0f, 48.0f }, juce::RectanglePlacement::centred, 1.0f);
    }
    EXPECT_EQ (colourAt (direct, { 24, 24 }), juce::Colours::white);

    // The star outline leaves its middle empty; the filled star paints it in the colour.
    const auto accent = juce::Colour (0xff5cdcff);
    // The same point is read in both stars, so the pair tells an outline from a filled shape.
    EXPECT_EQ (colourAt (drawnIn ("star", accent), { 24, 26 }).getAlpha(), 0);
    const auto filled = drawnIn ("star-filled", accent);
    EXPECT_EQ (colourAt (filled, { 24, 26 }), accent);
    EXPECT_EQ (colourAt (filled, { 24, 7 }), accent); // just below the top point
    GuiTest::writePngIfRequested (filled, "icon-star-filled-accent");
}

TEST_F (IconRegistry, SquareIconIsFittedAndCentred)
{
    // The icon's own bounds (the ink of "x" is square) are fitted into the area
    // and centred: in a 20x10 area it draws 10x10, as into the square in the middle.
    auto wide = blank (20, 10);
    auto square = blank (20, 10);
    {
        juce::Graphics g (wide);
        ASSERT_TRUE (drawIcon (g, "x", { 0.0f, 0.0f, 20.0f, 10.0f }, juce::Colours::white));
    }
    {
        juce::Graphics g (square);
        ASSERT_TRUE (drawIcon (g, "x", { 5.0f, 0.0f, 10.0f, 10.0f }, juce::Colours::white));
    }
    EXPECT_TRUE (GuiTest::sameImage (wide, square));
    // The height limits the scale: 10 pixels high makes the square ink 10 wide, and (20 - 10) / 2
    // = 5 pixels stay free on the left.
    EXPECT_EQ (inkBounds (wide), juce::Rectangle<int> (5, 0, 10, 10));

    // A tall icon in a wide area keeps its proportions.
    auto chevron = blank (40, 20);
    {
        juce::Graphics g (chevron);
        ASSERT_TRUE (drawIcon (g, "chevron-left", { 0.0f, 0.0f, 40.0f, 20.0f }, juce::Colours::white));
    }
    const auto ink = inkBounds (chevron);
    // Full height with a width far below 40 shows that one scale serves both axes. The centre may
    // be off by one because the box has whole-number edges.
    EXPECT_EQ (ink.getHeight(), 20);
    EXPECT_LT (ink.getWidth(), 14);
    EXPECT_NEAR (ink.getCentreX(), 20, 1);
}

TEST_F (IconRegistry, DrawIconRefusesEmptyAreasNamesAndUnknownIcons)
{
    auto image = blank (16, 16);
    juce::Graphics g (image);
    EXPECT_FALSE (drawIcon (g, "x", { 0.0f, 0.0f, 0.0f, 16.0f }, juce::Colours::white));
    EXPECT_FALSE (drawIcon (g, "x", { 0.0f, 0.0f, 16.0f, -1.0f }, juce::Colours::white));
    EXPECT_FALSE (drawIcon (g, "", { 0.0f, 0.0f, 16.0f, 16.0f }, juce::Colours::white));
    EXPECT_FALSE (drawIcon (g, "no-such-icon", { 0.0f, 0.0f, 16.0f, 16.0f }, juce::Colours::white));
    // All four refused calls drew into the same image, so its emptiness shows that none of them
    // left ink before returning false.
    EXPECT_TRUE (inkBounds (image).isEmpty());
}
