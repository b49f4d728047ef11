// Some of these tests open a window: the fixture's GuiTest::ScopedDesktopGui
// prepares Xlib, and such tests hold the X display lock when run in parallel.

#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"

#include "UI/Browser/PresetRowLayout.h"

namespace
{
    const juce::String defaultId ("factory.default");

    // One row painted by the browser into a transparent image of that width.
    juce::Image paintRow (PresetBrowser& browser, int row, int width, bool selected = false)
    {
        juce::Image image (juce::Image::ARGB, width, PresetRowLayout::rowHeight, true);
        juce::Graphics g (image);
        browser.paintListBoxItem (row, g, width, PresetRowLayout::rowHeight, selected);
        return image;
    }

    bool anyPixelIn (const juce::Image& image, juce::Rectangle<int> area)
    {
        return ! GuiTest::boundsOfPixels (image.getClippedImage (area), [] (juce::Colour c) { return c.getAlpha() > 0; })
                     .isEmpty();
    }

    // A visible row whose preset is neither the current one nor the default.
    int otherFactoryRow (PresetBrowser& browser)
    {
        const auto& rows = browser.getVisiblePresets();
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].id != defaultId && row != browser.getCurrentRow())
                return row;
        return -1;
    }
}

class PresetBrowserGuiTest : public PresetBrowserFixture {};

TEST_F (PresetBrowserGuiTest, ChildBoundsAtTheEditorSize)
{
    using B = PresetBrowser::HeaderButton;
    struct Case { const char* what; juce::Component& component; juce::Rectangle<int> bounds; };
    const Case cases[] = {
        { "Close", browser->getHeaderButton (B::close), { 691, 9, 28, 28 } },
        { "Delete", browser->getHeaderButton (B::remove), { 619, 9, 64, 28 } },
        { "Rename", browser->getHeaderButton (B::rename), { 547, 9, 64, 28 } },
        { "Save As", browser->getHeaderButton (B::saveAs), { 475, 9, 64, 28 } },
        { "Save", browser->getHeaderButton (B::save), { 403, 9, 64, 28 } },
        { "Random", browser->getHeaderButton (B::random), { 331, 9, 64, 28 } },
        { "source switch", browser->getSourceSwitch(), { 9, 53, 164, 28 } },
        { "filter viewport", browser->getFilterViewport(), { 1, 89, 180, 270 } },
        { "search field", *browser->getSearchEditor(), { 190, 53, 529, 28 } },
        { "list", browser->getPresetList(), { 182, 89, 545, 270 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.component.getBounds(), c.bounds) << c.what;

    EXPECT_EQ (browser->getFilterColumn().getWidth(), 176);
    // The factory catalogue has one genre, "Trance": Type section, Genre header, one genre row.
    EXPECT_EQ (browser->getFilterColumn().getEntries().getLast().label, "Trance");
    EXPECT_EQ (browser->getFilterColumn().getHeight(), 20 + 8 * 32 + 20 + 32);
    EXPECT_EQ (browser->getRowBounds (0).getWidth(), 541);
    EXPECT_EQ (browser->getRowBounds (2), juce::Rectangle<int> (0, 64, 541, 32));
}

TEST_F (PresetBrowserGuiTest, StarAndBadgesOnlyOnRowsWiderThan350)
{
    const auto row = otherFactoryRow (*browser);
    ASSERT_GE (row, 0);

    for (const int width : { 350, 351 })
    {
        SCOPED_TRACE (width);
        const auto image = paintRow (*browser, row, width);
        const bool wide = width > 350;
        const juce::Rectangle<int> rowArea (0, 0, width, 32);

        // Inside the fill of the VOL and SEQ badges, clear of their labels.
        for (const int badge : { 0, 6 })
        {
            const auto b = PresetRowLayout::getBadgeBounds (rowArea, badge);
            EXPECT_EQ (image.getPixelAt (b.getX() + 2, b.getY() + 3).getAlpha() > 0, wide) << "badge " << badge;
        }

    }

    // The star of a wide row: the grey outline of a preset that is not a favourite.
    const auto wide = paintRow (*browser, row, 351);
    const auto star = GuiTest::boundsOfPixels (wide.getClippedImage ({ 351 - 284, 8, 16, 16 }), [] (juce::Colour c)
    {
        return c.getAlpha() > 128 && c.getRed() > 0x40 && c.getRed() < 0x70 && c.getRed() == c.getBlue();
    });
    EXPECT_FALSE (star.isEmpty());
}

TEST_F (PresetBrowserGuiTest, DefaultPresetShowsDAndNoStar)
{
    const auto row = rowOf (defaultId);
    ASSERT_GE (row, 0);
    EXPECT_EQ (PresetRowLayout::numberText (browser->getVisiblePresets()[row], row), "D");

    const auto image = paintRow (*browser, row, 541);
    EXPECT_FALSE (anyPixelIn (image, { 541 - 284, 8, 16, 16 }));
    EXPECT_TRUE (anyPixelIn (image, PresetRowLayout::getBadgeBounds ({ 0, 0, 541, 32 }, 0)));

    // A click where the star would be loads the default preset.
    clickRow (row, RowSpot::star);
    settle();
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), defaultId);
    EXPECT_FALSE (processor->getPresetManager().isFavorite (defaultId));
}

TEST_F (PresetBrowserGuiTest, UserPresetWithoutDisplayIdShowsU)
{
    const auto id = saveUserPreset ("Night Pump");
    browser->reloadPresetList();
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });

    ASSERT_EQ (browser->getSourceFilter(), 2);
    const auto row = rowOf (id);
    ASSERT_GE (row, 0);
    EXPECT_EQ (PresetRowLayout::numberText (browser->getVisiblePresets()[row], row), "U");
    snapshotBrowser ("browser-user-tab");
}

TEST_F (PresetBrowserGuiTest, StarClickTogglesWithoutLoadingAndOtherClicksLoad)
{
    auto& store = processor->getPresetManager();
    const auto before = store.getCurrentId();
    const auto row = otherFactoryRow (*browser);
    ASSERT_GE (row, 0);
    const auto id = browser->getVisiblePresets()[row].id;

    clickRow (row, RowSpot::star);
    settle();
    EXPECT_TRUE (store.isFavorite (id));
    EXPECT_EQ (store.getCurrentId(), before);

    clickRow (row, RowSpot::name, 1, juce::ModifierKeys::rightButtonModifier);
    settle();
    EXPECT_EQ (store.getCurrentId(), before);

    clickRow (row, RowSpot::name);
    settle();
    EXPECT_EQ (store.getCurrentId(), id);
    EXPECT_EQ (browser->getCurrentRow(), row);
    EXPECT_EQ (browser->getKeyboardRow(), row);
    EXPECT_TRUE (browser->getPresetList().isRowSelected (row));

    // A second star click un-stars it, on the Factory tab the row stays.
    clickRow (row, RowSpot::star);
    settle();
    EXPECT_FALSE (store.isFavorite (id));
    EXPECT_EQ (rowOf (id), row);
}

TEST_F (PresetBrowserGuiTest, DoubleClickLoadsAndCloses)
{
    int closed = 0;
    browser->onClose = [&] { ++closed; };

    const auto row = otherFactoryRow (*browser);
    const auto id = browser->getVisiblePresets()[row].id;
    clickRow (row, RowSpot::name, 2);
    settle();

    EXPECT_EQ (processor->getPresetManager().getCurrentId(), id);
    EXPECT_EQ (closed, 1);
    EXPECT_FALSE (browser->currentPresetEdited.load());

    // A double-click on the star toggles it once and neither loads nor closes.
    const auto other = otherFactoryRow (*browser);
    const auto otherId = browser->getVisiblePresets()[other].id;
    clickRow (other, RowSpot::star, 2);
    settle();
    EXPECT_TRUE (processor->getPresetManager().isFavorite (otherId));
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), id);
    EXPECT_EQ (closed, 1);
}

TEST_F (PresetBrowserGuiTest, FilesChangedOnDiskReachTheListWithinOneRefresh)
{
    EXPECT_FALSE (browser->refreshPresetListIfChanged());

    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    EXPECT_TRUE (browser->getVisiblePresets().isEmpty());

    const auto file = writeUserPresetBehindTheStore ("Copied In", "copied-1");
    ASSERT_TRUE (file.existsAsFile());
    EXPECT_TRUE (browser->refreshPresetListIfChanged());
    ASSERT_EQ (browser->getVisiblePresets().size(), 1);
    EXPECT_EQ (browser->getVisiblePresets()[0].name, "Copied In");
    EXPECT_FALSE (browser->refreshPresetListIfChanged());

    // A change of the file's content shows too (the description feeds the tooltip).
    auto xml = juce::XmlDocument::parse (file);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetDescription", "Edited elsewhere");
    ASSERT_TRUE (xml->writeTo (file));
    file.setLastModificationTime (juce::Time::getCurrentTime() + juce::RelativeTime::seconds (5));
    EXPECT_TRUE (browser->refreshPresetListIfChanged());
    EXPECT_EQ (browser->getVisiblePresets()[0].description, "Edited elsewhere");

    ASSERT_TRUE (file.deleteFile());
    EXPECT_TRUE (browser->refreshPresetListIfChanged());
    EXPECT_TRUE (browser->getVisiblePresets().isEmpty());
}

// Opening the editor or the browser and the periodic refresh walk the folders
// on the list loader's thread; what it finds reaches the list all the same.
TEST_F (PresetBrowserGuiTest, TheBackgroundRefreshBringsFilesCopiedIn)
{
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    EXPECT_TRUE (browser->getVisiblePresets().isEmpty());

    const auto file = writeUserPresetBehindTheStore ("Copied In", "copied-2");
    ASSERT_TRUE (file.existsAsFile());
    browser->refreshPresetListInBackground();
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return browser->getVisiblePresets().size() == 1; }, 10000));
    EXPECT_EQ (browser->getVisiblePresets()[0].name, "Copied In");

    // The periodic refresh leaves the message thread to the loader alone.
    ASSERT_TRUE (writeUserPresetBehindTheStore ("Copied Later", "copied-3").existsAsFile());
    browser->rescanPresetListInBackground();
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return browser->getVisiblePresets().size() == 2; }, 10000));
    EXPECT_EQ (browser->getVisiblePresets()[1].name, "Copied Later");

    // Another browser of the same process shows it as soon as it opens,
    // before any scan of its own.
    PresetBrowser another (*processor);
    another.refreshPresetListInBackground();
    ASSERT_GT (another.getAllPresets().size(), 0);
    EXPECT_EQ (another.getAllPresets().getLast().id, "copied-3");
}

TEST_F (PresetBrowserGuiTest, FavouritesChangedElsewhereRefreshTheList)
{
    GuiTest::click (browser->getSourceSwitch(), { 140.0f, 14.0f });
    ASSERT_EQ (browser->getSourceFilter(), 1);
    EXPECT_TRUE (browser->getVisiblePresets().isEmpty());

    const auto id = browser->getAllPresets()[1].id == defaultId ? browser->getAllPresets()[2].id
                                                                  : browser->getAllPresets()[1].id;
    processor->getPresetManager().setFavorite (id, true);

    EXPECT_TRUE (browser->refreshPresetListIfChanged());
    ASSERT_EQ (browser->getVisiblePresets().size(), 1);
    EXPECT_EQ (browser->getVisiblePresets()[0].id, id);
    snapshotBrowser ("browser-favorites-tab");

    // Un-starring on the Favorites tab removes the row at once.
    clickRow (0, RowSpot::star);
    EXPECT_TRUE (browser->getVisiblePresets().isEmpty());
}

TEST_F (PresetBrowserGuiTest, HeaderButtonsFollowTheCurrentPreset)
{
    using B = PresetBrowser::HeaderButton;
    const auto enabled = [this] (B which) { return browser->getHeaderButton (which).isEnabled(); };

    // The processor starts on a factory preset.
    EXPECT_TRUE (browser->hasCurrentPreset.load());
    EXPECT_FALSE (enabled (B::save) || enabled (B::rename) || enabled (B::remove));
    EXPECT_TRUE (enabled (B::saveAs) && enabled (B::close) && enabled (B::random));

    const auto id = saveUserPreset ("Mine");
    browser->reloadPresetList();
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    clickRow (rowOf (id), RowSpot::name);
    settle();

    EXPECT_EQ (browser->getCurrentPreset().id, id);
    EXPECT_TRUE (enabled (B::save) && enabled (B::rename) && enabled (B::remove) && enabled (B::saveAs));
    EXPECT_EQ (browser->getHeaderButton (B::save).getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    int closed = 0;
    browser->onClose = [&] { ++closed; };
    GuiTest::click (browser->getHeaderButton (B::close), { 14.0f, 14.0f });
    EXPECT_EQ (closed, 1);
}

TEST_F (PresetBrowserGuiTest, FactoryTabImage)
{
    const auto current = browser->getCurrentRow();
    ASSERT_GE (current, 0);
    browser->getPresetList().scrollToEnsureRowIsOnscreen (current);
    const auto image = GuiTest::snapshotAndWrite (*host, "browser-factory-tab");

    // The current preset's row is highlighted with the selection colour.
    const auto rowTop = 16 + 89 + browser->getRowBounds (current).getY();
    const auto highlight = image.getPixelAt (216 + 182 + 4, rowTop + 2);
    EXPECT_GT (highlight.getBlue(), highlight.getRed());
}

TEST_F (PresetBrowserGuiTest, NarrowRowsImage)
{
    // A starred row whose lane badges light up, painted as the list paints it:
    // the yellow star and the lane colours are the only colours in a row.
    const auto row = otherFactoryRow (*browser);
    ASSERT_GE (row, 0);
    ASSERT_TRUE (processor->getPresetManager().setFavorite (browser->getVisiblePresets()[row].id, true));
    const auto colouredPixels = [this, row] (int width)
    {
        juce::Image image (juce::Image::ARGB, width, 32, true);
        {
            juce::Graphics g (image);
            browser->paintListBoxItem (row, g, width, 32, false);
        }
        GuiTest::writePngIfRequested (image, "browser-row-" + juce::String (width));
        auto count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getSaturation() > 0.4f && c.getBrightness() > 0.4f ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT (colouredPixels (351), 100) << "one pixel more has the star and the badges";
    EXPECT_EQ (colouredPixels (350), 0) << "no star, no badges";

    // 497 pixels wide leaves rows of exactly 350 pixels.
    browser->setSize (497, 360);
    EXPECT_EQ (browser->getRowBounds (0).getWidth(), 350);
    snapshotBrowser ("browser-narrow-350");

    browser->setSize (350, 360);
    snapshotBrowser ("browser-350-wide");
}

TEST_F (PresetBrowserGuiTest, ShowingSelectsTheCurrentRowAndFocusesTheList)
{
    browser->setVisible (false);
    browser->getPresetList().deselectAllRows();
    showOnDesktop();
    EXPECT_FALSE (browser->isShowing());

    // A file added while the browser was closed shows when it opens, as soon
    // as the list loader has walked the folders.
    writeUserPresetBehindTheStore ("While Closed", "closed-1");

    browser->setVisible (true);
    ASSERT_TRUE (browser->isShowing());
    const auto current = browser->getCurrentRow();
    ASSERT_GE (current, 0);
    EXPECT_TRUE (browser->getPresetList().isRowSelected (current));
    EXPECT_TRUE (browser->getPresetList().hasKeyboardFocus (true));

    EXPECT_TRUE (GuiTest::pumpUntil ([this]
    {
        for (const auto& entry : browser->getAllPresets())
            if (entry.id == "closed-1")
                return true;
        return false;
    }, 10000));

    juce::Array<juce::Rectangle<int>> rects;
    browser->getDebugRects (rects);
    ASSERT_GE (rects.size(), 2 + 8);
    EXPECT_EQ (rects[0], juce::Rectangle<int> (1, 1, 726, 44));
    EXPECT_EQ (rects[1], juce::Rectangle<int> (17, 1, 694, 44));
    for (int i = 2; i < rects.size(); ++i)
        EXPECT_TRUE (browser->getPresetList().getBounds().contains (rects[i])) << rects[i].toString();
}
