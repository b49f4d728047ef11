// Some of these tests open a window: the fixture's GuiTest::ScopedDesktopGui
// prepares Xlib, and such tests hold the X display lock when run in parallel.

#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"

#include "UI/Browser/PresetRowLayout.h"

namespace
{
    // Looks the entry up by its exact label and takes the first match. Without one it records a
    // failure that does not stop the test and returns (0, 0), so the click that follows lands in
    // the column's corner and later checks may fail as well.
    juce::Point<float> entryCentre (BrowserFilterColumn& column, const juce::String& label)
    {
        for (const auto& entry : column.getEntries())
            if (entry.label == label)
                return entry.bounds.getCentre().toFloat();
        ADD_FAILURE() << "no entry " << label;
        return {};
    }

    // An empty list counts as a failure: otherwise a filter that hides all rows would pass without
    // one row having been compared.
    bool allOfType (const juce::Array<PresetInfo>& rows, const juce::String& type)
    {
        for (const auto& e : rows)
            if (! e.type.equalsIgnoreCase (type))
                return false;
        return ! rows.isEmpty();
    }
}

class PresetBrowserFiltersGuiTest : public PresetBrowserFixture
{
protected:
    // Sends the key straight to the field and then lets the message loop run. The browser must be
    // visible, because getSearchEditor() gives null while it is hidden and the result is
    // dereferenced here.
    void pressInSearch (int keyCode)
    {
        GuiTest::pressKey (*browser->getSearchEditor(), juce::KeyPress (keyCode));
        settle();
    }

    // The pointer over a point of the list, as the browser hears it from its descendants.
    void hoverList (juce::Point<int> inList)
    {
        // The point is in the list's coordinates, the same ones getRowBounds() uses below, and the
        // event names the list as its component although the browser's handler is called directly.
        browser->mouseMove (GuiTest::mouseEvent (browser->getPresetList(), inList.toFloat(), {}, 0));
    }

    juce::String listTooltip() { return browser->getPresetList().getTooltip(); }
};

TEST_F (PresetBrowserFiltersGuiTest, SourceSwitchHitTestAt164By28)
{
    auto& sourceSwitch = browser->getSourceSwitch();
    ASSERT_EQ (sourceSwitch.getBounds().getWidth(), 164);
    ASSERT_EQ (sourceSwitch.getBounds().getHeight(), 28);

    struct Case { float x, y; int segment; };
    // One pixel on each side belongs to no segment, which leaves 164 - 2 = 162 pixels, or 54 for
    // each of three segments: 1 to 55, 55 to 109 and 109 to 163. A left edge belongs to its
    // segment and a right edge to the next, so 54.9 gives 0 and 55.0 gives 1. The height works
    // alike, from 1 up to but not including 27.
    const Case cases[] = {
        { 0.9f, 14.0f, -1 }, { 1.0f, 14.0f, 0 }, { 54.9f, 14.0f, 0 }, { 55.0f, 14.0f, 1 }, { 108.9f, 14.0f, 1 },
        { 109.0f, 14.0f, 2 }, { 162.9f, 14.0f, 2 }, { 163.0f, 14.0f, -1 }, { 80.0f, 0.9f, -1 }, { 80.0f, 1.0f, 1 },
        { 80.0f, 26.9f, 1 }, { 80.0f, 27.0f, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (sourceSwitch.getSegmentAt ({ c.x, c.y }), c.segment) << c.x << ", " << c.y;

    BrowserSourceSwitch tiny;
    // With a pixel taken off each side, a width of 2 leaves nothing to divide into segments, so
    // even a point in the middle must give -1.
    tiny.setSize (2, 28);
    EXPECT_EQ (tiny.getSegmentAt ({ 1.0f, 10.0f }), -1);

    // Clicks: a right click and the selected segment do nothing; another segment switches.
    int changes = 0;
    sourceSwitch.onChange = [&] (const juce::String&) { ++changes; };
    // The right click is on segment 1, which is not selected, so it would be counted if it were
    // taken for a left click. The click at 20 is on segment 0, the one selected at the start.
    GuiTest::rightClick (sourceSwitch, { 80.0f, 14.0f });
    GuiTest::click (sourceSwitch, { 20.0f, 14.0f });
    EXPECT_EQ (changes, 0);
    GuiTest::click (sourceSwitch, { 130.0f, 14.0f });
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (sourceSwitch.getSelectedSource(), "Favorites");

    GuiTest::mouseMove (sourceSwitch, { 80.0f, 14.0f });
    // The tooltip follows the segment under the pointer, here segment 1, and not the selected one,
    // which is Favorites by now.
    EXPECT_EQ (sourceSwitch.getTooltip(), "Presets you saved.");
    sourceSwitch.mouseExit (GuiTest::mouseEvent (sourceSwitch, { -5.0f, 14.0f }));
    EXPECT_EQ (sourceSwitch.getTooltip(), "");
}

TEST_F (PresetBrowserFiltersGuiTest, GenreAndTypeFiltersExcludeEachOther)
{
    auto& column = browser->getFilterColumn();

    // The labels in the column are not the type values of the presets: "Volume" filters for
    // "Gate", and "Sequencer" further down for "Phrase".
    GuiTest::click (column, entryCentre (column, "Volume"));
    EXPECT_EQ (browser->getTypeFilter(), "Gate");
    EXPECT_EQ (column.getSelectedLabel(), "Volume");
    EXPECT_TRUE (allOfType (browser->getVisiblePresets(), "Gate"));
    snapshotBrowser ("browser-filter-volume");

    GuiTest::click (column, entryCentre (column, "Trance"));
    EXPECT_EQ (browser->getGenreFilter(), "Trance");
    EXPECT_EQ (browser->getTypeFilter(), "");
    EXPECT_EQ (column.getSelectedLabel(), "Trance");
    // The loop below would pass on an empty list, so the genre must have at least one preset.
    ASSERT_FALSE (browser->getVisiblePresets().isEmpty());
    for (const auto& e : browser->getVisiblePresets())
        EXPECT_EQ (e.pack, "Trance");

    GuiTest::click (column, entryCentre (column, "Sequencer"));
    EXPECT_EQ (browser->getTypeFilter(), "Phrase");
    EXPECT_EQ (browser->getGenreFilter(), "");

    // A header, a right click and the selected entry do nothing.
    const auto before = browser->getVisiblePresets().size();
    // Headers are entries of the column too, so entryCentre() finds "Type" like any other label.
    // The right click goes to "All" because a left click there would clear the filter, which makes
    // a wrongly accepted one show.
    GuiTest::click (column, entryCentre (column, "Type"));
    GuiTest::rightClick (column, entryCentre (column, "All"));
    GuiTest::click (column, entryCentre (column, "Sequencer"));
    EXPECT_EQ (browser->getTypeFilter(), "Phrase");
    EXPECT_EQ (browser->getVisiblePresets().size(), before);

    GuiTest::click (column, entryCentre (column, "All"));
    EXPECT_EQ (browser->getTypeFilter(), "");
    EXPECT_EQ (browser->getGenreFilter(), "");

    // The genre lives on the Factory tab only.
    GuiTest::click (column, entryCentre (column, "Trance"));
    // Switching to the user presets takes the genres out of the column, which then ends with the
    // last type. Going back to Factory lists them again but does not restore the genre picked
    // before, so "All" is selected.
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    EXPECT_EQ (browser->getGenreFilter(), "");
    EXPECT_EQ (column.getEntries().getLast().label, "Sequencer");
    GuiTest::click (browser->getSourceSwitch(), { 20.0f, 14.0f });
    EXPECT_EQ (browser->getGenreFilter(), "");
    EXPECT_EQ (column.getSelectedLabel(), "All");
    EXPECT_EQ (column.getEntries().getLast().label, "Trance");
}

TEST_F (PresetBrowserFiltersGuiTest, TypingNarrowsTheListUpTo64Characters)
{
    showOnDesktop();
    auto& search = *browser->getSearchEditor();
    // Keyboard focus needs a component that is showing, which is why the browser goes on the
    // desktop first.
    search.grabKeyboardFocus();
    const auto all = browser->getVisiblePresets().size();

    // Typed in capitals to show that case does not matter. A match may come from the name or from
    // either id, so a listed row need not have the word in its name.
    typeIntoSearch ("GATE");
    EXPECT_EQ (search.getText(), "GATE");
    const auto& rows = browser->getVisiblePresets();
    ASSERT_GT (rows.size(), 0);
    EXPECT_LT (rows.size(), all);
    for (const auto& e : rows)
        EXPECT_TRUE (e.name.containsIgnoreCase ("gate") || e.id.containsIgnoreCase ("gate")
                     || e.displayId.containsIgnoreCase ("gate")) << e.name;

    EXPECT_FALSE (search.getClearButtonBounds().isEmpty());
    // The border keeps the text clear of the clear button: in a field 529 pixels wide the text
    // ends at 529 - 44 = 485, two pixels before the button, which starts at 487.
    EXPECT_EQ (search.getBorder().getRight(), 44);
    snapshotBrowser ("browser-search-gate");

    search.clear();
    // Types 65 characters, the last one different, so the check shows that the character over the
    // limit is refused and does not push out an earlier one.
    typeIntoSearch (juce::String::repeatedString ("x", 64) + "y");
    EXPECT_EQ (search.getText(), juce::String::repeatedString ("x", 64));
    EXPECT_TRUE (browser->getVisiblePresets().isEmpty());
    EXPECT_EQ (browser->getKeyboardRow(), -1);

    // Escape clears and keeps the focus; a second Escape hands the keyboard to the list.
    pressInSearch (juce::KeyPress::escapeKey);
    EXPECT_EQ (search.getText(), "");
    EXPECT_EQ (browser->getVisiblePresets().size(), all);
    EXPECT_TRUE (search.hasKeyboardFocus (true));
    // With the text gone the clear button goes too, and the border gives its space back.
    EXPECT_EQ (search.getBorder().getRight(), 0);

    pressInSearch (juce::KeyPress::escapeKey);
    EXPECT_TRUE (browser->getPresetList().hasKeyboardFocus (true));
}

// A text editor makes JUCE poll the pointer, so the field exists only while
// the browser is visible; what was typed stays.
TEST_F (PresetBrowserFiltersGuiTest, SearchFieldLivesWhileTheBrowserIsVisibleAndItsTextStays)
{
    showOnDesktop();
    auto* field = browser->getSearchEditor();
    ASSERT_NE (field, nullptr);
    field->grabKeyboardFocus();
    typeIntoSearch ("GAT");

    // Hidden from inside one of the field's own callbacks, as a load could:
    // the field must outlive the call.
    field->onTextChange = [this, typed = field->onTextChange]
    {
        // The handler that was there before runs first, so the browser has taken in "GATE" and
        // narrowed the list before hiding drops the field.
        typed();
        browser->setVisible (false);
    };
    typeIntoSearch ("E");
    EXPECT_EQ (browser->getSearchEditor(), nullptr);
    EXPECT_EQ (browser->getSearchText(), "GATE");
    const auto narrowed = browser->getVisiblePresets().size();
    ASSERT_GT (narrowed, 0);
    settle();

    browser->setVisible (true);
    // The field is a new object after each showing, so the pointer has to be fetched again; the
    // one from before the hiding must not be used.
    field = browser->getSearchEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (field->getText(), "GATE");
    // Nothing resizes the browser here, so the new field has to get its place as part of being
    // shown.
    EXPECT_EQ (field->getBounds(), juce::Rectangle<int> (190, 53, 529, 28));
    EXPECT_FALSE (field->getClearButtonBounds().isEmpty());
    EXPECT_EQ (browser->getVisiblePresets().size(), narrowed);

    field->grabKeyboardFocus();
    pressInSearch (juce::KeyPress::escapeKey);
    // The key went to the new field, so an empty search text in the browser shows that this
    // field's changes reach it as the old one's did.
    EXPECT_EQ (browser->getSearchText(), "");
}

TEST_F (PresetBrowserFiltersGuiTest, ClearButtonEmptiesTheFieldAndKeepsTheFocus)
{
    showOnDesktop();
    auto& search = *browser->getSearchEditor();
    search.grabKeyboardFocus();
    typeIntoSearch ("swell");
    ASSERT_EQ (search.getClearButtonBounds(), juce::Rectangle<int> (487, 2, 40, 24));

    // x = 500 lies between 487 and 487 + 40 = 527, and y = 14 between 2 and 26, so the pointer is
    // on the clear button.
    GuiTest::mouseMove (search, { 500.0f, 14.0f });
    EXPECT_TRUE (search.isClearHovered());
    GuiTest::click (search, { 500.0f, 14.0f });
    settle();
    EXPECT_EQ (search.getText(), "");
    EXPECT_TRUE (search.hasKeyboardFocus (true));
    EXPECT_TRUE (search.getClearButtonBounds().isEmpty());

    // A press on the list while the field has the focus moves it to the list.
    browser->mouseDown (GuiTest::mouseEvent (browser->getFilterColumn(), { 20.0f, 40.0f }));
    // The press came from the filter column, and the focus goes to the list all the same.
    EXPECT_TRUE (browser->getPresetList().hasKeyboardFocus (true));
}

TEST_F (PresetBrowserFiltersGuiTest, ReturnLoadsTheRightRow)
{
    showOnDesktop();
    auto& store = processor->getPresetManager();
    auto& search = *browser->getSearchEditor();
    search.grabKeyboardFocus();
    const auto current = browser->getCurrentPreset();
    // Loading the same preset again would leave the current id as it is, so the id alone cannot
    // show that nothing was loaded; the library revision is compared as well.
    const auto revision = processor->getLibraryRevision();

    // The current preset still matches: Return asks for it again, which loads nothing.
    typeIntoSearch (current.name);
    ASSERT_GE (browser->getCurrentRow(), 0);
    pressInSearch (juce::KeyPress::returnKey);
    EXPECT_EQ (store.getCurrentId(), current.id);
    EXPECT_EQ (processor->getLibraryRevision(), revision);

    // A search that hides it: Return loads the first match.
    search.clear();
    typeIntoSearch ("swing");
    // The search must hide the current preset, or Return would ask for that one again and not for
    // the first match.
    ASSERT_EQ (browser->getCurrentRow(), -1);
    ASSERT_FALSE (browser->getVisiblePresets().isEmpty());
    const auto first = browser->getVisiblePresets()[0];
    pressInSearch (juce::KeyPress::returnKey);
    EXPECT_EQ (store.getCurrentId(), first.id);
    // The search text stays after the load, so the loaded preset is still the first row of the
    // narrowed list.
    EXPECT_EQ (browser->getCurrentRow(), 0);
    EXPECT_TRUE (browser->getPresetList().isRowSelected (0));

    // No match: nothing.
    search.clear();
    typeIntoSearch ("no preset is called this");
    pressInSearch (juce::KeyPress::returnKey);
    EXPECT_EQ (store.getCurrentId(), first.id);
}

TEST_F (PresetBrowserFiltersGuiTest, HoverHighlightsRowsAndExplainsStarAndBadges)
{
    showOnDesktop();
    const auto current = browser->getCurrentRow();
    browser->getPresetList().scrollToEnsureRowIsOnscreen (0);
    // Takes a row that is not the current one, so the highlight comes from the hover alone: row 1,
    // or row 2 if row 1 is current.
    const int row = current == 1 ? 2 : 1;
    const auto bounds = browser->getRowBounds (row);
    const auto entry = browser->getVisiblePresets()[row];

    hoverList (bounds.getTopLeft().translated (60, 16));
    EXPECT_EQ (browser->getHoverRow(), row);
    EXPECT_EQ (listTooltip(), PresetRowLayout::nameTooltip (entry));
    EXPECT_EQ (browser->getPresetList().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    snapshotBrowser ("browser-hover-row");

    hoverList (PresetRowLayout::getStarBounds (bounds).getCentre());
    EXPECT_EQ (listTooltip(), "Add to favorites.");

    hoverList (PresetRowLayout::getBadgeBounds (bounds, 0).getCentre());
    EXPECT_EQ (listTooltip(), "Volume lane is active in this preset.");

    // Badge 0 is checked above against a written-out text; the others are compared with what the
    // layout helpers give. A badge whose lane is inactive explains nothing, and the row's name
    // tooltip shows there.
    for (int badge = 1; badge < PresetRowLayout::numBadges; ++badge)
    {
        hoverList (PresetRowLayout::getBadgeBounds (bounds, badge).getCentre());
        EXPECT_EQ (listTooltip(), PresetRowLayout::isBadgeActive (badge, entry.tags) ? PresetRowLayout::badgeTooltip (badge)
                                                                                     : PresetRowLayout::nameTooltip (entry))
            << "badge " << badge;
    }

    // Below the last row and outside the list.
    browser->mouseExit (GuiTest::mouseEvent (*browser, { -5.0f, -5.0f }));
    EXPECT_EQ (browser->getHoverRow(), -1);
    EXPECT_EQ (browser->getPresetList().getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // A row exactly 350 pixels wide shows the name tooltip everywhere.
    browser->setSize (497, 360);
    // The bounds taken earlier belong to the wider list, so they are read again after the resize.
    const auto narrow = browser->getRowBounds (row);
    ASSERT_EQ (narrow.getWidth(), 350);
    // Counted from the right edge: 350 - 284 + 8 puts the pointer 74 pixels from the row's left
    // edge.
    hoverList (narrow.getTopRight().translated (-284 + 8, 16));
    EXPECT_EQ (listTooltip(), PresetRowLayout::nameTooltip (entry));
}
