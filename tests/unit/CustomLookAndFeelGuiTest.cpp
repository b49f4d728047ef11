/*
 * Draws themed widgets offscreen and compares their pixels, and the values read from button
 * properties, with fixed expectations. Most drawing tests put widgets in an opaque backdrop that
 * hands down the look and feel, take a snapshot, and then sample single pixels or measure the
 * bounds of the pixels that match a colour. Expected colours are built by blending the same
 * translucent layers over the same background, so a check depends on layer order as well as on the
 * colours. The property tests need no drawing: they set a value on a fresh button and read it back
 * through the parsing code. The look and feel has to outlive every component that uses it, which
 * the fixture and the backdrop's destructor ensure together.
 */
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/ThemeColours.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using GuiTest::nearColour;

// Opaque, so each blend over it gives one definite colour. The same value is painted by the
// backdrop and used as the bottom layer for expected colours; the two have to stay equal.
const juce::Colour background { 0xff070707 };

// A dark backdrop that holds the widgets under test and gives them the look and feel.
class Backdrop : public juce::Component
{
public:
    // Children without a look and feel of their own take their parent's, so setting it here
    // reaches each widget added later. The reference is kept by the component, so `laf` must
    // outlive this object.
    Backdrop (juce::LookAndFeel& laf, int w, int h)
    {
        setLookAndFeel (&laf);
        setSize (w, h);
    }

    // Lets go of the look and feel before the component is torn down; JUCE expects no component to
    // be still using one when it is destroyed.
    ~Backdrop() override { setLookAndFeel (nullptr); }

    // Takes ownership of the widget and returns a reference of its own type, which stays valid as
    // long as the backdrop lives.
    template <typename T>
    T& add (std::unique_ptr<T> widget, juce::Rectangle<int> bounds)
    {
        widget->setBounds (bounds);
        // Has to come before the move below, which leaves `widget` empty.
        addAndMakeVisible (*widget);
        // The array stores plain components, so its `add` returns a base pointer; the cast back is
        // right because the object was passed in as a T.
        return *static_cast<T*> (widgets.add (std::move (widget)));
    }

    juce::TextButton& addButton (const juce::String& text, juce::Rectangle<int> bounds)
    {
        return add (std::make_unique<juce::TextButton> (text), bounds);
    }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    // Owns the widgets. As a member it is destroyed before the Component base, so the children are
    // deleted while their parent still exists.
    juce::OwnedArray<juce::Component> widgets;
};

// What colours look like drawn one after the other over the backdrop.
juce::Colour over (std::initializer_list<juce::uint32> layers)
{
    // The first layer listed lies lowest. For a button, the fill comes first and the outline
    // second. With the single layer 0xa61f1f1f, each channel goes from 7 to about 7 + 166/255 *
    // (31 - 7), or 23.
    auto result = background;
    for (auto argb : layers)
        result = result.overlaidWith (juce::Colour (argb));
    return result;
}

juce::Colour over (juce::uint32 argb)
{
    // The braces select the list overload; a plain `over (argb)` would call this function again
    // without end.
    return over ({ argb });
}

// Finds the bounds of the matching pixels inside `within`, in coordinates of the whole image. The
// clipped image counts from its own corner, so the position of `within` is added back; this is
// right only if `within` starts inside the image. The shift leaves the size alone, so an empty
// result stays empty.
juce::Rectangle<int> inkOf (const juce::Image& image, juce::Rectangle<int> within,
                            const std::function<bool (juce::Colour)>& isInk)
{
    const auto clipped = image.getClippedImage (within);
    return GuiTest::boundsOfPixels (clipped, isInk) + within.getPosition();
}

bool isNotBackground (juce::Colour c)
{
    // The tolerance of 24 keeps faint edge pixels from counting as ink, while the normal outline,
    // 0x33 against 0x07 and so 44 apart, does count.
    return ! nearColour (c, background, 24);
}

class CustomLookAndFeelTest : public ::testing::Test
{
protected:
    // Declared before `laf` so that JUCE is running when the look and feel is built and is shut
    // down only after it is gone.
    const juce::ScopedJuceInitialiser_GUI messageLoop;
    CustomLookAndFeel laf;
};

using ButtonPropertiesTest = CustomLookAndFeelTest;
}

TEST_F (ButtonPropertiesTest, FlagsAcceptBooleansNumbersAndTrimmedText)
{
    struct Case { const char* property; juce::var value; bool expected; };
    // An array is neither flag, number nor text, so it should give each flag its default: false
    // for icon-only, true for icon-before-text.
    juce::Array<juce::var> array;
    array.add (1);
    // Text is true only for words such as "yes", "true" and "1", whatever their case and outer
    // spaces; "on" is false. Two numbers guard against narrowing to int: 1 << 40 has 32 zero low
    // bits, and 0.5 would be cut to 0, yet both must be true.
    const Case cases[] = {
        { "buttonIconOnly", juce::var(), false },           { "buttonIconOnly", " Yes ", true },
        { "buttonIconOnly", "TRUE", true },                 { "buttonIconOnly", "1", true },
        { "buttonIconOnly", "on", false },                  { "buttonIconOnly", "", false },
        { "buttonIconOnly", 0, false },                     { "buttonIconOnly", 3, true },
        { "buttonIconOnly", (juce::int64) 1 << 40, true },  { "buttonIconOnly", 0.5, true },
        { "buttonIconOnly", true, true },                   { "buttonIconOnly", juce::var (array), false },
        { "buttonIconBeforeText", juce::var(), true },      { "buttonIconBeforeText", "false", false },
        { "buttonIconBeforeText", " no", false },           { "buttonIconBeforeText", 0.0, false },
        { "buttonIconBeforeText", juce::var (array), true },
        { "buttonIconChromeless", "yes", true },            { "buttonIconChromeless", false, false },
    };

    for (const auto& c : cases)
    {
        // A new button for each case, so no property is left over from the one before.
        juce::TextButton button;
        // A void value here means that the property is not set at all; the case of a property that
        // exists but is void is checked after the loop.
        if (! c.value.isVoid())
            button.getProperties().set (c.property, c.value);
        const auto props = ButtonProperties::read (button);
        // Picks the field that belongs to the property name. Any name other than the first two is
        // read as chromeless, so a case for a new property needs its own branch.
        const auto actual = juce::String (c.property) == "buttonIconOnly"         ? props.iconOnly
                          : juce::String (c.property) == "buttonIconBeforeText" ? props.iconBeforeText
                                                                                  : props.chromeless;
        EXPECT_EQ (actual, c.expected) << c.property << " = " << c.value.toString();
    }

    // A property present but void keeps the default.
    juce::TextButton button;
    button.getProperties().set ("buttonIconBeforeText", juce::var());
    EXPECT_TRUE (ButtonProperties::read (button).iconBeforeText);
}

TEST_F (ButtonPropertiesTest, SizesAndSpacingHaveLowerLimits)
{
    struct Case { const char* property; juce::var value; float expected; };
    // Defaults are 12 for the size and 4 for the spacing, and the lower limits are 2 and 0. Text
    // that is no number ends at the limit, not at the default: "abc" gives 2 and "x" gives 0. A
    // boolean is not taken as the number 1, which would give 2, but leaves the default 12.
    const Case cases[] = {
        { "buttonIconSize", juce::var(), 12.0f },  { "buttonIconSize", "abc", 2.0f },  { "buttonIconSize", 1.5, 2.0f },
        { "buttonIconSize", "20", 20.0f },        { "buttonIconSize", 16, 16.0f },    { "buttonIconSize", " 9.5 ", 9.5f },
        { "buttonIconSize", (juce::int64) 64, 64.0f }, { "buttonIconSize", true, 12.0f },
        { "buttonIconSpacing", juce::var(), 4.0f }, { "buttonIconSpacing", -3, 0.0f }, { "buttonIconSpacing", "7.5", 7.5f },
        { "buttonIconSpacing", "x", 0.0f },
    };

    for (const auto& c : cases)
    {
        juce::TextButton button;
        if (! c.value.isVoid())
            button.getProperties().set (c.property, c.value);
        const auto props = ButtonProperties::read (button);
        const auto actual = juce::String (c.property) == "buttonIconSize" ? props.iconSize : props.iconSpacing;
        EXPECT_FLOAT_EQ (actual, c.expected) << c.property << " = " << c.value.toString();
    }
}

TEST_F (ButtonPropertiesTest, IconNameColourAndRole)
{
    {
        juce::TextButton button;
        EXPECT_EQ (ButtonProperties::read (button).icon, "");
        // Spaces and the tab are trimmed from the name on reading; the stored property keeps them.
        button.getProperties().set ("buttonIcon", "  lock\t");
        EXPECT_EQ (ButtonProperties::read (button).icon, "lock");
    }

    // The colour counts only as a number, cut to 32 bits.
    struct ColourCase { juce::var value; std::optional<juce::uint32> expected; };
    // 0x1ff00ff00 needs 33 bits, and dropping the top one leaves 0xff00ff00. As an int, 0xff112233
    // is negative but keeps its bits. 4278190335.0 equals 0xff0000ff and is too large for an int,
    // so a double must not pass through one. Text in hex notation and booleans give no colour.
    const ColourCase colours[] = {
        { juce::var(), std::nullopt },
        { (juce::int64) 0x1ff00ff00LL, 0xff00ff00u },
        { (int) 0xff112233u, 0xff112233u },
        { 4278190335.0, 0xff0000ffu },
        { "0xff00ff00", std::nullopt },
        { true, std::nullopt },
    };
    for (const auto& c : colours)
    {
        juce::TextButton button;
        if (! c.value.isVoid())
            button.getProperties().set ("buttonIconColour", c.value);
        const auto colour = ButtonProperties::read (button).iconColour;
        // Stops the test on a mismatch, so that `*c.expected` below is read only when it holds a
        // value.
        ASSERT_EQ (colour.has_value(), c.expected.has_value()) << c.value.toString();
        if (colour)
        {
            EXPECT_EQ (colour->getARGB(), *c.expected) << c.value.toString();
        }
    }

    // The role is lower-cased, not trimmed, and compared whole.
    struct RoleCase { juce::var value; ButtonRole expected; };
    // Whatever matches no role name falls back to normal, including the number 1 and a name with a
    // space on either side.
    const RoleCase roles[] = {
        { juce::var(), ButtonRole::normal },          { "Primary", ButtonRole::primary },
        { " primary", ButtonRole::normal },           { "primary ", ButtonRole::normal },
        { "DESTRUCTIVE", ButtonRole::destructive },   { "danger", ButtonRole::normal },
        { 1, ButtonRole::normal },
    };
    for (const auto& r : roles)
    {
        juce::TextButton button;
        if (! r.value.isVoid())
            button.getProperties().set ("buttonRole", r.value);
        EXPECT_EQ (getButtonRole (button), r.expected) << "'" << r.value.toString() << "'";
    }
}

TEST_F (ButtonPropertiesTest, SettersWriteTheProperties)
{
    juce::TextButton button;
    // Starts as false so that the check for true further down proves that setting an icon writes
    // this property too. Code that wants the icon after the text must therefore set the property
    // after calling `setButtonIcon`.
    button.getProperties().set ("buttonIconBeforeText", false);
    setButtonIcon (button, "search", true);
    setButtonIconSize (button, 1.0f);

    const auto& props = button.getProperties();
    // From here the raw properties are examined, not the result of `read`, which has limits of its
    // own. A stored 2.0 for the requested 1.0 shows that the setter applies the limit before
    // writing.
    EXPECT_EQ (props["buttonIcon"].toString(), "search");
    EXPECT_TRUE (props["buttonIconOnly"].isBool());
    EXPECT_TRUE ((bool) props["buttonIconOnly"]);
    EXPECT_TRUE ((bool) props["buttonIconBeforeText"]);
    EXPECT_TRUE (props["buttonIconSize"].isDouble());
    EXPECT_DOUBLE_EQ ((double) props["buttonIconSize"], 2.0);

    setButtonIconSize (button, 14.5f);
    EXPECT_FLOAT_EQ (ButtonProperties::read (button).iconSize, 14.5f);
}

TEST_F (CustomLookAndFeelTest, ButtonColoursByRoleAndState)
{
    struct Case
    {
        ButtonRole role;
        bool enabled, highlighted, down, toggled;
        // Expected colours as ARGB, before any blending with what lies beneath.
        juce::uint32 border, fill, text;
    };
    using R = ButtonRole;
    // Down wins over highlighted: normal with both gives the same colours as normal with down
    // alone. Toggling turns a normal button into the primary look. On a destructive button it
    // changes the text in each state but the fill only when idle, from 0x0d to 0x33 alpha; hover
    // and down keep their own fill.
    const Case cases[] = {
        // Disabled looks the same for every role and state.
        { R::normal, false, false, false, false, 0x8c333333, 0x0f070707, 0xff666666 },
        { R::primary, false, true, true, true, 0x8c333333, 0x0f070707, 0xff666666 },
        { R::destructive, false, false, false, true, 0x8c333333, 0x0f070707, 0xff666666 },
        // Normal.
        { R::normal, true, false, false, false, 0xff333333, 0x00000000, 0xe6ffffff },
        { R::normal, true, true, false, false, 0xff4a4a4a, 0xa61f1f1f, 0xf2ffffff },
        { R::normal, true, false, true, false, 0xff4a4a4a, 0xff1f1f1f, 0xfaffffff },
        { R::normal, true, true, true, false, 0xff4a4a4a, 0xff1f1f1f, 0xfaffffff },
        // Primary, and normal while toggled on.
        { R::primary, true, false, false, false, 0xf25cdcff, 0x335cdcff, 0xfa5cdcff },
        { R::primary, true, true, false, false, 0xf25cdcff, 0x335cdcff, 0xfa5cdcff },
        { R::primary, true, true, true, false, 0xff5cdcff, 0x475cdcff, 0xfa5cdcff },
        { R::normal, true, true, false, true, 0xf25cdcff, 0x335cdcff, 0xfa5cdcff },
        { R::normal, true, false, true, true, 0xff5cdcff, 0x475cdcff, 0xfa5cdcff },
        // Destructive.
        { R::destructive, true, false, false, false, 0x8cef4444, 0x0def4444, 0xebffffff },
        { R::destructive, true, false, false, true, 0x8cef4444, 0x33ef4444, 0xf2ef4444 },
        { R::destructive, true, true, false, false, 0xbfef4444, 0x1fef4444, 0xebffffff },
        { R::destructive, true, true, false, true, 0xbfef4444, 0x1fef4444, 0xf2ef4444 },
        { R::destructive, true, true, true, false, 0xe6ef4444, 0x2eef4444, 0xebffffff },
        { R::destructive, true, false, true, true, 0xe6ef4444, 0x2eef4444, 0xf2ef4444 },
    };

    for (const auto& c : cases)
    {
        const auto colours = getButtonColours (c.role, c.enabled, c.highlighted, c.down, c.toggled);
        const auto label = ::testing::Message() << "role " << (int) c.role << " enabled " << c.enabled << " hl "
                                                << c.highlighted << " down " << c.down << " toggled " << c.toggled;
        EXPECT_EQ (colours.border.getARGB(), c.border) << label;
        EXPECT_EQ (colours.fill.getARGB(), c.fill) << label;
        EXPECT_EQ (colours.text.getARGB(), c.text) << label;
    }
}

TEST_F (CustomLookAndFeelTest, ButtonBackgroundFollowsRoleStateAndChromeless)
{
    // The three buttons are 100x28 and 10 pixels apart, so a sample taken in one cannot touch its
    // neighbour.
    Backdrop backdrop (laf, 340, 40);
    auto& normal = backdrop.addButton ("Cancel", { 10, 6, 100, 28 });
    auto& primary = backdrop.addButton ("OK", { 120, 6, 100, 28 });
    primary.getProperties().set ("buttonRole", "Primary");
    auto& chromeless = backdrop.addButton ("Bare", { 230, 6, 100, 28 });
    chromeless.getProperties().set ("buttonIconChromeless", true);

    const auto image = GuiTest::snapshotAndWrite (backdrop, "laf-button-backgrounds");

    // Square 1-pixel outline inset by one pixel; nothing at the component's edge.
    EXPECT_EQ (image.getPixelAt (11, 7), juce::Colour (0xff333333));
    // The button covers x 10..109 and y 6..33, so an outline one pixel in has its corners at (11,
    // 7) and (108, 32).
    EXPECT_EQ (image.getPixelAt (108, 32), juce::Colour (0xff333333));
    EXPECT_EQ (image.getPixelAt (10, 6), background);
    EXPECT_EQ (image.getPixelAt (60, 10), background) << "normal buttons have no fill";

    // The fill also lies beneath the outline, so this corner pixel blends both layers.
    EXPECT_TRUE (nearColour (image.getPixelAt (121, 7), over ({ 0x335cdcff, 0xf25cdcff })));
    // Inside the outline but far left of the centred text, so only the fill is seen.
    EXPECT_TRUE (nearColour (image.getPixelAt (125, 10), over (0x335cdcff)));

    // Chromeless: no outline, no fill.
    EXPECT_EQ (image.getPixelAt (231, 7), background);
    EXPECT_EQ (image.getPixelAt (235, 10), background);
    // Without this check, a button that drew nothing at all would pass the two above.
    EXPECT_FALSE (inkOf (image, { 230, 6, 100, 28 }, isNotBackground).isEmpty()) << "its text is drawn";

    // Hover turns the outline to borderFocused and fills with hover at 0xa6.
    normal.setState (juce::Button::buttonOver);
    const auto hovered = GuiTest::snapshot (backdrop);
    EXPECT_EQ (hovered.getPixelAt (11, 7), juce::Colour (0xff4a4a4a));
    EXPECT_TRUE (nearColour (hovered.getPixelAt (15, 10), over (0xa61f1f1f)));

    // A disabled primary button draws exactly like a disabled normal one.
    Backdrop disabled (laf, 120, 40);
    // The same button is drawn twice with only the role removed in between, so any difference
    // between the images can come from the role alone.
    auto& a = disabled.addButton ("Same", { 10, 6, 100, 28 });
    a.getProperties().set ("buttonRole", "primary");
    a.setEnabled (false);
    const auto disabledPrimary = GuiTest::snapshot (disabled);
    a.getProperties().remove ("buttonRole");
    EXPECT_TRUE (GuiTest::sameImage (disabledPrimary, GuiTest::snapshot (disabled)));
    // The disabled fill has the background's own colour and so changes nothing here. The outline
    // lifts each channel from 7 to about 7 + 140/255 * (51 - 7), or 31.
    EXPECT_TRUE (nearColour (disabledPrimary.getPixelAt (11, 7), over ({ 0x0f070707, 0x8c333333 })));
}

TEST_F (CustomLookAndFeelTest, IconAloneWhenIconAndGapDoNotFit)
{
    // Inner area 12x20, icon 12, gap 4: 12 + 4 is not less than 12, so only the icon shows.
    Backdrop withText (laf, 20, 28);
    auto& button = withText.addButton ("Lock", { 0, 0, 20, 28 });
    button.getProperties().set ("buttonIcon", "lock");
    // Pure green sets the icon apart from the white text and the grey outline when pixels are
    // matched below.
    button.getProperties().set ("buttonIconColour", (juce::int64) 0xff00ff00);

    Backdrop iconOnly (laf, 20, 28);
    // The reference button has the same icon and bounds but no text, so equal images mean that the
    // label was left out completely.
    auto& bare = iconOnly.addButton ({}, { 0, 0, 20, 28 });
    bare.getProperties().set ("buttonIcon", "lock");
    bare.getProperties().set ("buttonIconColour", (juce::int64) 0xff00ff00);

    const auto image = GuiTest::snapshotAndWrite (withText, "laf-icon-only-narrow");
    EXPECT_TRUE (GuiTest::sameImage (image, GuiTest::snapshot (iconOnly)));

    // The 12-pixel square sits at (4, 8); the lock is taller than wide, so it spans the height.
    const auto icon = GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c.getGreen() > 0x80 && c.getRed() < 0x40; });
    // The square is centred in the 20x28 button: (20 - 12) / 2 = 4 and (28 - 12) / 2 = 8.
    EXPECT_TRUE (juce::Rectangle<int> (4, 8, 12, 12).contains (icon)) << icon.toString();
    EXPECT_EQ (icon.getHeight(), 12);
}

TEST_F (CustomLookAndFeelTest, IconAndTextAreCentredAsAGroup)
{
    Backdrop backdrop (laf, 160, 80);
    auto& before = backdrop.addButton ("Find", { 0, 0, 160, 40 });
    setButtonIcon (before, "search", false);
    before.getProperties().set ("buttonIconColour", (juce::int64) 0xff00ff00);
    auto& after = backdrop.addButton ("Find", { 0, 40, 160, 40 });
    setButtonIcon (after, "search", false);
    // Must follow `setButtonIcon`, which sets this property to true.
    after.getProperties().set ("buttonIconBeforeText", false);
    after.getProperties().set ("buttonIconColour", (juce::int64) 0xff00ff00);

    const auto image = GuiTest::snapshotAndWrite (backdrop, "laf-icon-and-text");
    // The two tests cannot match the same pixel: an icon pixel has red below 0x40, a text pixel
    // has red above 0x80. The dark grey outline fits neither.
    const auto isIcon = [] (juce::Colour c) { return c.getGreen() > 0x80 && c.getRed() < 0x40 && c.getBlue() < 0x40; };
    const auto isText = [] (juce::Colour c) { return c.getRed() > 0x80 && c.getBlue() > 0x80; };

    // Each row is its button's area reduced by 2 pixels on every side, which leaves the outline
    // outside.
    for (const auto& [row, iconFirst] : { std::pair { juce::Rectangle<int> (2, 2, 156, 36), true },
                                          std::pair { juce::Rectangle<int> (2, 42, 156, 36), false } })
    {
        const auto icon = inkOf (image, row, isIcon);
        const auto text = inkOf (image, row, isText);
        // Stops here if either part is missing, since positions taken from an empty rectangle
        // would mean nothing.
        ASSERT_FALSE (icon.isEmpty());
        ASSERT_FALSE (text.isEmpty());
        EXPECT_EQ (icon.getHeight(), 12) << "default icon size";
        EXPECT_NEAR (icon.getCentreY(), row.getCentreY(), 1);
        if (iconFirst)
            EXPECT_LT (icon.getRight(), text.getX());
        else
            EXPECT_LT (text.getRight(), icon.getX());

        // The gap is the spacing (4) plus the glyphs' side bearings; the group is centred.
        const auto group = icon.getUnion (text);
        // 80 is the middle of the 160-pixel button. It is the union that must be centred; centring
        // the text alone and putting the icon beside it would move the union off the middle.
        EXPECT_NEAR (group.getCentreX(), 80, 3) << group.toString();
    }
}

TEST_F (CustomLookAndFeelTest, UnknownIconFallsBackToCentredText)
{
    Backdrop withUnknownIcon (laf, 120, 28);
    auto& button = withUnknownIcon.addButton ("Save", { 0, 0, 120, 28 });
    setButtonIcon (button, "no-such-icon", false);

    Backdrop plain (laf, 120, 28);
    plain.addButton ("Save", { 0, 0, 120, 28 });

    const auto image = GuiTest::snapshotAndWrite (withUnknownIcon, "laf-unknown-icon");
    EXPECT_TRUE (GuiTest::sameImage (image, GuiTest::snapshot (plain)));

    // The outline lies one pixel in and would count as ink. It is itself centred on the button, so
    // including it would let the centring checks pass wherever the text was.
    const auto text = inkOf (image, { 2, 2, 116, 24 }, isNotBackground);
    ASSERT_FALSE (text.isEmpty());
    EXPECT_NEAR (text.getCentreX(), 60, 2);
    EXPECT_NEAR (text.getCentreY(), 14, 2);

    // Icon-only with an unknown icon shows the text instead.
    setButtonIcon (button, "no-such-icon", true);
    EXPECT_TRUE (GuiTest::sameImage (GuiTest::snapshot (withUnknownIcon), GuiTest::snapshot (plain)));
}

TEST_F (CustomLookAndFeelTest, SegmentsScaleEveryAlphaByAmount)
{
    const auto font = Theme::getFont (12.0f, false);
    // Draws one segment on a fresh image. The `false` leaves the pixels uncleared, so the
    // background has to be filled in before drawing.
    const auto render = [&] (bool selected, float amount) {
        juce::Image image (juce::Image::RGB, 60, 24, false);
        juce::Graphics g (image);
        g.fillAll (background);
        drawSegment (g, { 0, 0, 60, 24 }, "1/4", selected, font, amount);
        return image;
    };

    juce::Image untouched (juce::Image::RGB, 60, 24, false);
    // The temporary Graphics ends with this statement, so the fill is finished before the image is
    // compared.
    juce::Graphics (untouched).fillAll (background);
    // `amount` is held to the range 0 to 1: at 0 or below nothing is drawn, and 2 looks the same
    // as 1.
    EXPECT_TRUE (GuiTest::sameImage (render (true, 0.0f), untouched));
    EXPECT_TRUE (GuiTest::sameImage (render (false, -1.0f), untouched));
    EXPECT_TRUE (GuiTest::sameImage (render (true, 2.0f), render (true, 1.0f)));

    const auto selected = render (true, 1.0f);
    EXPECT_TRUE (nearColour (selected.getPixelAt (3, 3), over (0x245cdcff)));
    // Unlike a button's, a segment's outline runs along the very edge of its area, so (0, 0) shows
    // it and (3, 3) shows the fill alone.
    EXPECT_TRUE (nearColour (selected.getPixelAt (0, 0), over ({ 0x245cdcff, 0xff5cdcff })));
    const auto plain = render (false, 1.0f);
    EXPECT_EQ (plain.getPixelAt (0, 0), juce::Colour (0xff333333));
    EXPECT_EQ (plain.getPixelAt (3, 3), juce::Colour (0xff0b0b0b));

    // Half way: fill and outline at half their alpha.
    const auto half = render (true, 0.5f);
    // Half of 0x24 is 0x12, and half of 0xff, 127.5, is rounded to 0x80. The text is not sampled.
    EXPECT_TRUE (nearColour (half.getPixelAt (3, 3), over (0x125cdcff)));
    EXPECT_TRUE (nearColour (half.getPixelAt (0, 0), over ({ 0x125cdcff, 0x805cdcff })));
}

TEST_F (CustomLookAndFeelTest, DisabledComboBoxOutlineAndArrow)
{
    Backdrop backdrop (laf, 140, 24);
    auto& box = backdrop.add (std::make_unique<juce::ComboBox>(), { 0, 0, 140, 24 });
    // The item id must not be 0, which a ComboBox uses for "nothing selected".
    box.addItem ("1/16", 1);
    box.setSelectedId (1);

    const auto enabled = GuiTest::snapshot (backdrop);
    EXPECT_EQ (enabled.getPixelAt (1, 1), juce::Colour (0xff333333));

    box.setEnabled (false);
    const auto image = GuiTest::snapshotAndWrite (backdrop, "laf-combo-disabled");
    EXPECT_EQ (image.getPixelAt (1, 1), juce::Colour (0xff272727));
    EXPECT_EQ (image.getPixelAt (0, 0), background) << "no fill: the parent shows through";
    // Only the right end of the box is searched, so the item text at the left cannot pass for the
    // arrow. The bounds count from the clipped corner, which does not matter as only emptiness is
    // checked.
    const auto arrow = GuiTest::boundsOfPixels (image.getClippedImage ({ 100, 2, 38, 20 }),
                                                [] (juce::Colour c) { return nearColour (c, juce::Colour (0xff666666), 6); });
    EXPECT_FALSE (arrow.isEmpty()) << "arrow in textDisabled";
}

TEST_F (CustomLookAndFeelTest, LinearSlidersDrawTrackFillAndThumbOtherStylesAreTheBase)
{
    Backdrop backdrop (laf, 120, 24);
    auto& slider = backdrop.add (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
                                 { 0, 0, 120, 24 });
    slider.setRange (0.0, 1.0);
    // The middle of the range puts the thumb near x = 60, leaving filled line at x = 20 and bare
    // track at x = 100.
    slider.setValue (0.5);

    // The 2-pixel line runs along y 11..12 between the thumb indents: filled left of
    // the thumb, track right of it.
    auto image = GuiTest::snapshotAndWrite (backdrop, "laf-linear-slider");
    // The fill is drawn over the track, so the filled side blends both layers.
    EXPECT_TRUE (nearColour (image.getPixelAt (20, 11), over ({ 0x99333333, 0xcc5cdcff })));
    EXPECT_TRUE (nearColour (image.getPixelAt (100, 11), over (0x99333333)));
    // An exact match finds the thumb alone: the filled line has the same base colour, but at 0xcc
    // alpha it blends to something darker.
    const auto thumb = GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c == juce::Colour (0xff5cdcff); });
    EXPECT_NEAR (thumb.getCentreX(), 60, 2);
    EXPECT_NEAR (thumb.getCentreY(), 12, 1);
    EXPECT_LE (thumb.getWidth(), 8);

    slider.setEnabled (false);
    image = GuiTest::snapshot (backdrop);
    EXPECT_TRUE (nearColour (image.getPixelAt (20, 11), juce::Colour (0xff666666)));
    // When disabled, the track's alpha is halved, from 0x99 (153) to 0x4c (76), while the filled
    // part turns opaque grey.
    EXPECT_TRUE (nearColour (image.getPixelAt (100, 11), over (0x4c333333)));

    // A bar slider is left to LookAndFeel_V4.
    slider.setEnabled (true);
    slider.setSliderStyle (juce::Slider::LinearBar);
    const auto ours = GuiTest::snapshot (backdrop);
    juce::LookAndFeel_V4 base;
    // The slider inherits from the backdrop, so changing it here redraws the same slider with the
    // stock look and feel.
    backdrop.setLookAndFeel (&base);
    const auto theirs = GuiTest::snapshot (backdrop);
    // `base` was declared after the backdrop and is destroyed first, so the backdrop must stop
    // using it before the test ends.
    backdrop.setLookAndFeel (&laf);
    EXPECT_TRUE (GuiTest::sameImage (ours, theirs));
}

TEST_F (CustomLookAndFeelTest, Gallery)
{
    // Every role and state, icon layouts, segments and the other controls, for people to look at.
    Backdrop backdrop (laf, 720, 300);
    const char* roles[] = { "normal", "primary", "destructive" };
    for (int r = 0; r < 3; ++r)
    {
        // Rows start at y 10, 46 and 82, one for each role; the columns are 90 pixels apart, one
        // for each state.
        const auto y = 10 + r * 36;
        for (int s = 0; s < 5; ++s)
        {
            static const char* states[] = { "Idle", "Hover", "Down", "Toggled", "Off" };
            auto& b = backdrop.addButton (states[s], { 10 + s * 90, y, 84, 28 });
            b.getProperties().set ("buttonRole", roles[r]);
            if (s == 1)
                b.setState (juce::Button::buttonOver);
            if (s == 2)
                b.setState (juce::Button::buttonDown);
            if (s == 3)
            {
                b.setClickingTogglesState (true);
                // Turns the button on without telling listeners.
                b.setToggleState (true, juce::dontSendNotification);
            }
            if (s == 4)
                b.setEnabled (false);
        }
    }

    const char* icons[] = { "chevron-left", "chevron-right", "undo-2", "redo-2", "folder-search", "x", "star-filled" };
    // The count must match the number of names in `icons`. The buttons are 28 wide at steps of 34,
    // leaving gaps of 6.
    for (int i = 0; i < 7; ++i)
    {
        auto& b = backdrop.addButton ({}, { 10 + i * 34, 118, 28, 28 });
        setButtonIcon (b, icons[i], true);
    }
    auto& search = backdrop.addButton ("Search", { 260, 118, 110, 28 });
    setButtonIcon (search, "search", false);
    auto& init = backdrop.addButton ("Init", { 380, 118, 80, 28 });
    setButtonIcon (init, "rotate-ccw", false);
    init.getProperties().set ("buttonIconBeforeText", false);
    auto& chromeless = backdrop.addButton ("Power", { 470, 118, 80, 28 });
    setButtonIcon (chromeless, "power", false);
    chromeless.getProperties().set ("buttonIconChromeless", true);

    auto& combo = backdrop.add (std::make_unique<juce::ComboBox>(), { 10, 156, 140, 24 });
    combo.addItem ("1/16 note", 1);
    combo.setSelectedId (1);
    auto& linear = backdrop.add (std::make_unique<juce::Slider> (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox),
                                 { 160, 156, 160, 24 });
    // A share of the maximum is also a share of the whole range here, because a Slider's range
    // starts at 0 unless it is set otherwise.
    linear.setValue (0.35 * linear.getMaximum());
    auto& rotary = backdrop.add (std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag,
                                                                 juce::Slider::NoTextBox),
                                 { 330, 150, 48, 48 });
    rotary.setValue (0.6 * rotary.getMaximum());
    auto& vertical = backdrop.add (std::make_unique<juce::Slider> (juce::Slider::LinearVertical, juce::Slider::NoTextBox),
                                   { 390, 150, 24, 90 });
    vertical.setValue (0.7 * vertical.getMaximum());
    auto& scrollbar = backdrop.add (std::make_unique<juce::ScrollBar> (true), { 430, 150, 10, 90 });
    scrollbar.setRangeLimits (0.0, 100.0);
    // The arguments are start and size, so the thumb covers 20 to 50 of the 100. The limits are
    // set first because the range is kept within them.
    scrollbar.setCurrentRange (20.0, 30.0);

    // Two rows of five segments, 5 * 40 = 200 wide and 30 + 22 = 52 high, which is exactly the
    // size given below. The second row is drawn at half amount.
    struct Segments : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            const char* labels[] = { "1", "2", "4", "8", "16" };
            for (int i = 0; i < 5; ++i)
                drawSegment (g, { i * 40, 0, 40, 22 }, labels[i], i == 2, Theme::getFont (12.0f, false), 1.0f);
            for (int i = 0; i < 5; ++i)
                drawSegment (g, { i * 40, 30, 40, 22 }, labels[i], i == 1, Theme::getFont (12.0f, false), 0.5f);
        }
    };
    backdrop.add (std::make_unique<Segments>(), { 10, 190, 200, 52 });

    // Calls the menu drawing functions directly, so the items appear in the snapshot without a
    // popup window being opened.
    struct Menu : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            // Looked up while painting, when the component already has its parent and so finds the
            // backdrop's look and feel.
            auto& lf = getLookAndFeel();
            lf.drawPopupMenuBackground (g, getWidth(), getHeight());
            // Draws one item, one pixel in from each side. The two fixed `false` arguments mean
            // not ticked and no submenu.
            const auto item = [&] (int y, int h, const char* text, bool separator, bool active, bool highlighted) {
                lf.drawPopupMenuItem (g, { 1, y, getWidth() - 2, h }, separator, active, highlighted, false, false,
                                      text, {}, nullptr, nullptr);
            };
            // Each item starts where the one before ends: 4 + 24 = 28, 28 + 24 = 52, 52 + 9 = 61.
            // The last ends at 85, within the height of 90.
            item (4, 24, "Settings", false, true, false);
            item (28, 24, "About", false, true, true);
            item (52, 9, {}, true, true, false);
            item (61, 24, "Check for updates", false, false, false);
        }
    };
    backdrop.add (std::make_unique<Menu>(), { 560, 10, 150, 90 });

    const auto image = GuiTest::snapshotAndWrite (backdrop, "laf-gallery");
    GuiTest::snapshotAndWrite (backdrop, "laf-gallery-2x", 2.0f);
    EXPECT_TRUE (nearColour (image.getPixelAt (101, 47), over ({ 0x335cdcff, 0xf25cdcff }))) << "primary idle outline";
    // The third row starts at y = 10 + 2 * 36 = 82 and its first button at x = 10, so the outline
    // corner, one pixel in, is at (11, 83).
    EXPECT_TRUE (nearColour (image.getPixelAt (11, 83), over ({ 0x0def4444, 0x8cef4444 }))) << "destructive idle outline";
}
