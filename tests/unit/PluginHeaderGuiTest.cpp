/*
 * Checks the plugin header from its embedded resources up to its behaviour in a window. Lookups of
 * resources and the version text come first. PluginHeaderTest then sends mouse events straight to
 * a header on a backdrop that is not on the desktop, and watches two callback counters and the
 * list of opened URLs. PluginHeaderWindowTest puts the same backdrop on the desktop, where
 * blinking and hover help run on the message loop. Most points to click or hover come from
 * getGeometry, in the header's own coordinates.
 */
#include "BinaryData.h"
#include "GuiTestSupport.h"
#include "Shared/MakerSite.h"
#include "UI/Layout/HoverInfoController.h"
#include "UI/Layout/PluginHeader.h"
#include "UI/Theme/ThemePalette.h"
#include "UrlRecorder.h"

#include <gtest/gtest.h>

namespace
{
    // Gives the snapshots a filled background, so the colour and brightness tests read the header
    // as it looks on the theme's background.
    class Backdrop : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (Theme::getPalette()[Theme::Palette::background]); }
    };

    // All three limits must hold: (200, 60, 60) counts as red, while white and an orange such as
    // (200, 120, 60) do not.
    bool isRed (juce::Colour c)
    {
        return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90;
    }
}

TEST (PluginHeaderResources, LookupByResourceName)
{
    struct Case
    {
        const char* name;
        bool found;
        // The exact number of bytes, or -1 where any size above 0 will do, so that a new logo or
        // font needs no change here.
        int size;
    };
    // The 12 bytes of version_txt are the 11 characters of "1.0.60 Beta" and a line feed.
    const Case cases[] = {
        { "version_txt", true, 12 },
        { "header_logo_png", true, -1 },
        { "JetBrainsMonoRegular_ttf", true, -1 },
        { "JetBrainsMonoBold_ttf", true, -1 },
        { "header_logo.png", false, 0 },  // the file name is not the resource name
        { "version.txt", false, 0 },
        { "VERSION_TXT", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : cases)
    {
        // A size that no case expects, so a lookup that fails must be seen to set it to 0 and not
        // just leave it alone.
        int size = -99;
        const auto* data = BinaryData::getNamedResource (c.name, size);
        EXPECT_EQ (data != nullptr, c.found) << c.name;
        if (c.size >= 0)
            EXPECT_EQ (size, c.size) << c.name;
        else
            EXPECT_GT (size, 0) << c.name;
    }
    int size = -99;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    BinaryData::getNamedResource ("version_txt", size);
    EXPECT_EQ (juce::String::fromUTF8 (BinaryData::version_txt, size), "1.0.60 Beta\n");
}

TEST (PluginHeaderResources, VersionText)
{
    // Text that starts with the program's version is kept, with the white space around it trimmed.
    // In the other cases (empty, another version, version not in front) the expected text is the
    // version followed by "Beta".
    const std::pair<const char*, const char*> cases[] = {
        { "1.0.60 Beta\n", "1.0.60 Beta" },
        { "  1.0.60 Beta  \r\n", "1.0.60 Beta" },
        { "1.0.60", "1.0.60" },
        { "1.0.60 RC2", "1.0.60 RC2" },
        { "", "1.0.60 Beta" },
        { "\n", "1.0.60 Beta" },
        { "1.0.59 Beta", "1.0.60 Beta" },
        { "Beta 1.0.60", "1.0.60 Beta" },
    };
    for (const auto& [resource, expected] : cases)
        EXPECT_EQ (PluginHeader::makeVersionText ("1.0.60", resource), juce::String (expected)) << resource;

    // JUCE's GUI side must be up before a component is made; declared first, it also goes down
    // after the header.
    juce::ScopedJuceInitialiser_GUI gui;
    PluginHeader header;
    EXPECT_EQ (header.getVersionText(), "1.0.60 Beta");
    EXPECT_TRUE (header.hasLogo()) << "the embedded logo decodes";
    EXPECT_EQ (header.getSiteName(), MakerSite::getHost());
}

// Holds a header of 184 by 36 pixels on a backdrop and counts its callbacks, so a test can tell
// which target a click reached.
class PluginHeaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Leaves 16 pixels round the header: 16 + 184 + 16 = 216 and 16 + 36 + 16 = 68.
        backdrop.setSize (216, 68);
        backdrop.addAndMakeVisible (header);
        header.setBounds (16, 16, 184, 36);
        header.onMenu = [this] { ++menus; };
        header.onUpdateBadge = [this] { ++badges; };
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        GuiTest::click (header, p, mods);
    }

    // Calls the handler directly, so hover state changes without a real pointer.
    void move (juce::Point<float> p) { header.mouseMove (GuiTest::mouseEvent (header, p)); }

    // The order of these members matters: gui is built before the components and destroyed after
    // them, and the header goes before the backdrop that is its parent.
    GuiTest::ScopedDesktopGui gui;
    Backdrop backdrop;
    PluginHeader header;
    ScopedUrlRecorder browser;
    int menus = 0, badges = 0;
};

TEST_F (PluginHeaderTest, TheWholeTextBlockTheLinkAndTheDotLieInsideThe36PixelHeader)
{
    // Set before the geometry is read, because dotArea is empty while there is no update.
    header.setUpdateAvailable (true);
    const auto g = header.getGeometry();
    const auto bounds = header.getLocalBounds().toFloat();

    EXPECT_EQ (g.logo, juce::Rectangle<float> (0, 0, 36, 36));
    EXPECT_FLOAT_EQ (g.title.getX(), 44.0f);
    EXPECT_FLOAT_EQ (header.getTitleFontHeight(), 16.0f);
    EXPECT_TRUE (bounds.contains (g.title)) << g.title.toString();
    EXPECT_TRUE (bounds.contains (g.site)) << g.site.toString();
    EXPECT_FLOAT_EQ (g.site.getY(), g.title.getBottom() + 6.0f);
    // Six pixels more on the left and right, two more above and below. Equality shows that the
    // header's edge cut nothing off.
    EXPECT_EQ (g.link, g.site.expanded (6, 2)) << "the link area is not cut";
    EXPECT_TRUE (bounds.contains (g.link));
    // Stops here if the dot is empty, as an empty rectangle can pass the containment check that
    // follows.
    ASSERT_FALSE (g.dot.isEmpty());
    EXPECT_TRUE (bounds.contains (g.dot));
    EXPECT_FLOAT_EQ (g.dot.getX(), g.site.getRight() + 8.0f);
    EXPECT_FLOAT_EQ (g.dot.getCentreY(), g.site.getCentreY());
    EXPECT_TRUE (bounds.contains (g.dotArea));
    EXPECT_TRUE (g.dotArea.contains (g.dot));
    EXPECT_GT (g.dotArea.getHeight(), 12.0f);

    // The title takes the height the header allows, up to the 32 pixels of a tall header.
    const std::pair<int, float> heights[] = { { 36, 16.0f }, { 48, 28.0f }, { 52, 32.0f }, { 90, 32.0f }, { 10, 1.0f } };
    // The expected heights follow h - 20, held between 1 and 32: 48 gives 28, 90 would give 70 and
    // is held to 32, and 10 would give -10 and is held to 1.
    for (const auto& [h, title] : heights)
    {
        header.setSize (184, h);
        EXPECT_FLOAT_EQ (header.getTitleFontHeight(), title) << h;
        // Below 36 pixels the two lines of text are not required to fit.
        if (h >= 36)
        {
            const auto tall = header.getGeometry();
            EXPECT_GE (tall.link.getY(), 0.0f) << h;
            EXPECT_LE (tall.link.getBottom(), (float) h) << h;
        }
    }
}

TEST_F (PluginHeaderTest, ClicksReachTheLogoTheLinkAndTheDot)
{
    const auto g = header.getGeometry();
    click (g.logo.getCentre());
    EXPECT_EQ (menus, 1);
    click (g.site.getCentre());
    // Compares the whole list, so it also shows that the click on the logo opened no page.
    EXPECT_EQ (browser.opened, juce::StringArray ("https://" + MakerSite::getHost() + "/"));

    // Just right of the site name lies both in the link area and, with an update, in
    // the dot area: the dot wins while an update is available.
    const juce::Point<float> both { g.site.getRight() + 3.0f, g.site.getCentreY() };
    // The link area reaches 6 pixels past the name and the dot itself starts 8 pixels past it. A
    // point 3 pixels past the name can therefore belong to the dot only through the wider dotArea.
    click (both);
    EXPECT_EQ (browser.opened.size(), 2) << "no update: the link";
    EXPECT_EQ (badges, 0);

    header.setUpdateAvailable (true);
    click (both);
    EXPECT_EQ (badges, 1);
    EXPECT_EQ (browser.opened.size(), 2);
    click (header.getGeometry().dot.getCentre());
    EXPECT_EQ (badges, 2);

    // Right clicks, a disabled header and unset hooks do nothing.
    click (g.logo.getCentre(), juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (menus, 1);
    header.setEnabled (false);
    click (g.logo.getCentre());
    click (both);
    EXPECT_EQ (menus, 1);
    EXPECT_EQ (badges, 2);
    // Enabled again so that the next click tests the unset hook and not the disabled state. With
    // the hook gone the count cannot rise, so what counts is that the click returns.
    header.setEnabled (true);
    header.onMenu = nullptr;
    click (g.logo.getCentre());
    EXPECT_EQ (menus, 1);
}

TEST_F (PluginHeaderTest, APressCountsOnlyWhereItIsReleasedWithoutADrag)
{
    const auto g = header.getGeometry();
    const auto left = juce::ModifierKeys::leftButtonModifier;

    // Pressed on the logo, released over the link.
    header.mouseDown (GuiTest::mouseEvent (header, g.logo.getCentre(), left));
    // The release carries the point of the press too, and the two lie on different targets, so
    // neither may act.
    header.mouseUp (GuiTest::mouseEvent (header, g.site.getCentre(), {}, 1, g.logo.getCentre(), true));
    // Pressed, dragged and released on the logo, and on the link.
    GuiTest::drag (header, g.logo.getCentre(), { g.logo.getCentre().translated (6, 0) });
    // Both drags are short. Six pixels from the centre of the 36-pixel logo is still on the logo,
    // so there it is the drag, not the place of release, that must cancel the click.
    GuiTest::drag (header, g.site.getCentre(), { g.site.getCentre().translated (8, 0) });

    EXPECT_EQ (menus, 0);
    EXPECT_TRUE (browser.opened.isEmpty());
}

TEST_F (PluginHeaderTest, HoverSetsTooltipCursorAndUnderline)
{
    header.setUpdateAvailable (true);
    const auto g = header.getGeometry();
    const auto pointingHand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);

    struct Case
    {
        juce::Point<float> where;
        juce::String tooltip;
        bool hand;
    };
    // The two places without help come last, so they also show that the tooltip and the hand left
    // by the dot are cleared.
    const Case cases[] = {
        { g.logo.getCentre(), "Open the menu.", true },
        { g.site.getCentre(), "Open " + MakerSite::getHost() + ".", true },
        { g.dot.getCentre(), "An update is ready.", true },
        { { 170.0f, 4.0f }, "", false },
        { g.title.getCentre(), "", false },
    };
    for (const auto& c : cases)
    {
        // The tooltip and cursor are read only after the move, since the header sets them while
        // handling it.
        move (c.where);
        EXPECT_EQ (header.getTooltip(), c.tooltip) << c.where.toString();
        EXPECT_EQ (header.getMouseCursor() == pointingHand, c.hand) << c.where.toString();
    }

    // The hovered link is underlined in its own colour, 1 pixel; pressed, 1.5 pixels.
    auto underlineRows = [this, &g]
    {
        const auto image = GuiTest::snapshot (header);
        // A strip from one pixel above the bottom of the name to two below it, widened to whole
        // pixels.
        const auto row = juce::Rectangle<float> (g.site.getX(), g.site.getBottom() - 1.0f, g.site.getWidth(), 3.0f)
                             .getSmallestIntegerContainer();
        // Picks out the link's blue: (100, 150, 200) counts, a grey of (200, 200, 200) does not.
        // The bounds are relative to the strip, so only their width and height are compared.
        return GuiTest::boundsOfPixels (image.getClippedImage (row),
                                        [] (juce::Colour c) { return c.getBlue() > 120 && c.getBlue() > c.getRed() + 40; });
    };
    // The empty corner gives the strip without an underline, for comparison.
    move ({ 170.0f, 4.0f });
    const auto plain = underlineRows();
    move (g.site.getCentre());
    const auto hovered = underlineRows();
    EXPECT_GT (hovered.getWidth(), juce::roundToInt (g.site.getWidth()) - 3) << "the underline runs under the whole name";
    EXPECT_GT (hovered.getWidth(), plain.getWidth());
    GuiTest::snapshotAndWrite (backdrop, "header-link-hovered");

    header.mouseDown (GuiTest::mouseEvent (header, g.site.getCentre(), juce::ModifierKeys::leftButtonModifier));
    const auto pressed = underlineRows();
    // Not strictly greater, because a line of 1.5 pixels can touch as many pixel rows as one of 1
    // pixel.
    EXPECT_GE (pressed.getHeight(), hovered.getHeight());

    // The exit comes between press and release, so the release back on the link finds no press to
    // complete.
    header.mouseExit (GuiTest::mouseEvent (header, { -5.0f, -5.0f }));
    EXPECT_EQ (header.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    header.mouseUp (GuiTest::mouseEvent (header, g.site.getCentre()));
    EXPECT_TRUE (browser.opened.isEmpty()) << "leaving the header drops the press";
}

TEST_F (PluginHeaderTest, SnapshotsKeepTextInsideAndShowTheDotOnlyWithAnUpdate)
{
    auto image = GuiTest::snapshotAndWrite (backdrop, "header");
    const auto headerArea = header.getBounds();
    EXPECT_TRUE (GuiTest::boundsOfPixels (image, isRed).isEmpty());

    // Everything drawn lies inside the header: the logo on the left, the text right of it.
    const auto drawn = GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.3f; });
    // Relies on a theme background no brighter than 0.3; with a brighter one the whole backdrop
    // would count as drawn and the check would fail.
    EXPECT_TRUE (headerArea.contains (drawn)) << drawn.toString();
    // Taken before the update is set, yet its dot is used below for the picture with the update,
    // so the dot's place must be the same in both states.
    const auto g = header.getGeometry();
    // Geometry is local to the header and the picture is of the backdrop, so the header's position
    // is added: (0, 0) becomes (16, 16).
    const auto textArea = g.title.getUnion (g.site).getSmallestIntegerContainer() + headerArea.getPosition();
    const auto text = GuiTest::boundsOfPixels (image.getClippedImage (textArea.expanded (0, 2)),
                                               [] (juce::Colour c) { return c.getBrightness() > 0.3f; });
    EXPECT_FALSE (text.isEmpty());
    const auto site = GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c.getBlue() > 150 && c.getRed() < 150; });
    EXPECT_TRUE (headerArea.contains (site));
    EXPECT_GT (site.getBottom(), headerArea.getY() + 24) << "the site line is the second line";

    header.setUpdateAvailable (true);
    EXPECT_TRUE (header.isDotShown());
    image = GuiTest::snapshotAndWrite (backdrop, "header-update");
    const auto dot = GuiTest::boundsOfPixels (image, isRed);
    ASSERT_FALSE (dot.isEmpty()) << "the dot is visible";
    EXPECT_TRUE (headerArea.contains (dot));
    EXPECT_TRUE (dot.contains ((g.dot.getCentre() + headerArea.getPosition().toFloat()).roundToInt()));
    const auto dotCentre = (g.dot.getCentre() + headerArea.getPosition().toFloat()).roundToInt();
    // The bounds alone would also fit a ring or scattered red pixels; this asks for red at the
    // centre itself.
    EXPECT_TRUE (isRed (juce::Colour (GuiTest::pixel (image, dotCentre.x, dotCentre.y))));

    juce::Array<juce::Rectangle<int>> rects;
    header.getDebugRects (rects);
    EXPECT_EQ (rects.size(), 4);
    EXPECT_EQ (rects[0], juce::Rectangle<int> (0, 0, 36, 36));
}

// The same header in a real window, for behaviour that depends on being shown and on the message
// loop.
class PluginHeaderWindowTest : public PluginHeaderTest
{
protected:
    void SetUp() override
    {
        PluginHeaderTest::SetUp();
        // Makes room beyond the header for the hover panel and for a point, (300, 150), that is
        // clear of it.
        backdrop.setSize (420, 200);
        ASSERT_TRUE (GuiTest::showOnDesktop (backdrop));
    }

    // Takes the window off the desktop while the backdrop and header still exist.
    void TearDown() override { backdrop.removeFromDesktop(); }

    // Runs the message loop until the dot changes from its present state, whichever that is, and
    // returns false if 2 seconds pass without a change.
    bool waitForToggle()
    {
        const bool before = header.isDotShown();
        return GuiTest::pumpUntil ([&] { return header.isDotShown() != before; }, 2000);
    }
};

TEST_F (PluginHeaderWindowTest, TheDotBlinksOnlyWhileShownAndEnabled)
{
    header.setUpdateAvailable (true);
    EXPECT_TRUE (header.isBlinking());
    EXPECT_TRUE (header.isDotShown());

    // The clock starts just after the update is set, so the measured time can fall slightly short
    // of the blink interval. The upper limit is wide to allow for a slow machine.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    ASSERT_TRUE (waitForToggle());
    const auto firstToggle = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (firstToggle, 450.0);
    EXPECT_LT (firstToggle, 1500.0);
    ASSERT_TRUE (waitForToggle());

    // The window is hidden: blinking stops; shown again: it resumes.
    backdrop.setVisible (false);
    // Checked without running the message loop, so blinking must stop during the call that hides
    // the window.
    EXPECT_FALSE (header.isBlinking());
    const bool frozen = header.isDotShown();
    // Long enough for a blink near the 450 ms lower limit to have changed the dot, had it gone on.
    // The dot must keep whichever state it had when hidden.
    GuiTest::pumpFor (700);
    EXPECT_EQ (header.isDotShown(), frozen);
    backdrop.setVisible (true);
    EXPECT_TRUE (header.isBlinking());
    ASSERT_TRUE (waitForToggle());

    // The parent disabled: stops; enabled: resumes.
    backdrop.setEnabled (false);
    EXPECT_FALSE (header.isBlinking());
    backdrop.setEnabled (true);
    EXPECT_TRUE (header.isBlinking());

    header.setUpdateAvailable (false);
    EXPECT_FALSE (header.isBlinking());
    EXPECT_FALSE (header.isDotShown());
    // With no area left the dot can take no clicks, and the link has its whole area back.
    EXPECT_TRUE (header.getGeometry().dotArea.isEmpty());
}

TEST_F (PluginHeaderWindowTest, AnUpdateSetWhileHiddenWaitsForTheHeaderToShow)
{
    header.setVisible (false);
    header.setUpdateAvailable (true);
    EXPECT_FALSE (header.isBlinking());
    // The dot starts in its shown state even though nothing is blinking yet, so it is there as
    // soon as the header appears.
    EXPECT_TRUE (header.isDotShown());
    header.setVisible (true);
    EXPECT_TRUE (header.isBlinking());
}

TEST_F (PluginHeaderWindowTest, HoverHelpReadsTheTooltipTheHeaderSetsForTheSameMovement)
{
    // Declared before the controller, which is given a reference to it, so the panel outlives the
    // controller.
    HoverInfoPanel panel;
    backdrop.addChildComponent (panel);
    HoverInfoController controller (panel, backdrop);
    header.setUpdateAvailable (true);

    // Window events take points in the backdrop, so the header's position is added to each point
    // of its geometry.
    const auto origin = header.getPosition().toFloat();
    const auto g = header.getGeometry();
    // Starts away from the header, so the next event is a real move onto the link.
    ASSERT_TRUE (GuiTest::windowMouseEvent (backdrop, { 300, 150 }));
    ASSERT_TRUE (GuiTest::windowMouseEvent (backdrop, origin + g.site.getCentre()));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.isVisible(); }));
    EXPECT_EQ (panel.getBody(), "Open " + MakerSite::getHost() + ".");

    ASSERT_TRUE (GuiTest::windowMouseEvent (backdrop, origin + g.dot.getCentre()));
    // Moving to another target must hide the panel at once. It then comes back with the new text,
    // which keeps the old help from being read for the dot.
    EXPECT_FALSE (panel.isVisible());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.isVisible(); }));
    EXPECT_EQ (panel.getBody(), "An update is ready.");

    // A real click on the dot opens the update page.
    ASSERT_TRUE (GuiTest::windowMouseEvent (backdrop, origin + g.dot.getCentre(), juce::ModifierKeys::leftButtonModifier));
    // The same point without a button is the release, which completes the click.
    ASSERT_TRUE (GuiTest::windowMouseEvent (backdrop, origin + g.dot.getCentre()));
    EXPECT_EQ (badges, 1);
}
