/*
 * Builds the preset panel, lays it out, paints its rows and turns clicks and Return into load
 * requests. A preset list reaches the screen through adoptList, which stores it with its signature
 * and then rebuilds the filter column and the rows. Lists come either straight from the store or
 * later from the background loader; tickets from one shared counter tell which is newer, and equal
 * signatures spare a rebuild. The constructor starts with a partial list, so steps to a
 * neighbouring preset can wait until wholeListArrived releases them.
 */
#include "UI/Browser/PresetBrowser.h"

#include "Presets/PresetFolders.h"
#include "Presets/PresetScanner.h"
#include "Processor/TrellumAudioProcessor.h"
#include "UI/Browser/BrowserPanelColours.h"
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetListFilter.h"
#include "UI/Browser/PresetRowLayout.h"
#include "UI/Theme/ButtonProperties.h"
#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/LaneColours.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

#include <array>

namespace
{
    constexpr int headerHeight = 44;
    constexpr int stripHeight = 44;
    // Header and strip are 44 pixels high, which leaves 8 above and 8 below a 28-pixel button or
    // field.
    constexpr int buttonHeight = 28;
    constexpr int headerButtonWidth = 64;
    // One button of 64 pixels plus a gap of 8, so this must grow together with headerButtonWidth.
    constexpr int headerButtonPitch = 72;
    constexpr int scrollBarThickness = 4;

    // Copied once: the badges of every row wear their lane's colour.
    const std::array<juce::Colour, PresetRowLayout::numBadges> laneBadgeColours = []
    {
        std::array<juce::Colour, PresetRowLayout::numBadges> colours;
        for (int i = 0; i < PresetRowLayout::numBadges; ++i)
            colours[(size_t) i] = getLaneColour (PresetRowLayout::badgeLane (i));
        return colours;
    }();

    // Left column width: a quarter of the inner width in steps of 4, 140..220,
    // never wider than the inner width when the fit is not lowered.
    int leftColumnWidth (int innerWidth, bool lowerToFit)
    {
        // The integer divisions do the rounding: an inner width of 702 gives 175, then 43, then
        // 172. An inner width of 120 gives 28, which is raised to 140 and comes back down to 120
        // only with lowerToFit.
        const auto width = juce::jlimit (140, 220, innerWidth / 4 / 4 * 4);
        return lowerToFit ? juce::jmin (width, innerWidth) : width;
    }

    // Draws the lane badges of one row.
    struct RowBadgePainter
    {
        // Holds what the badges of one row share, so that the row's painter passes just label,
        // position, state and colour for each. The Graphics is a reference, so a painter must not
        // outlive the paint call that made it.
        juce::Graphics& graphics;
        juce::Font badgeFont;
        bool rowHighlighted;
        int y;

        void drawBadge (const juce::String& label, int x, bool active, juce::Colour laneColour) const
        {
            namespace C = BrowserPanelColours;
            const juce::Rectangle<int> area (x, y, PresetRowLayout::badgeWidth, PresetRowLayout::badgeHeight);

            // An active badge is opaque on a highlighted row and 214 of 255, about 84 percent, on
            // others. The cast picks the overload of withAlpha that takes 0 to 255 rather than the
            // one that takes a fraction.
            graphics.setColour (active ? laneColour.withAlpha ((juce::uint8) (rowHighlighted ? 255 : 214))
                                       : (rowHighlighted ? C::inactiveBadgeFill.brighter (0.06f) : C::inactiveBadgeFill));
            graphics.fillRect (area);

            graphics.setColour (rowHighlighted ? C::badgeOutline.brighter (0.08f) : C::badgeOutline);
            graphics.drawRect (area, 1);

            if (active)
                graphics.setColour (rowHighlighted ? C::activeBadgeLabelHighlighted : C::activeBadgeLabel);
            else
                graphics.setColour (rowHighlighted ? C::inactiveBadgeLabel.brighter (0.12f) : C::inactiveBadgeLabel);

            graphics.setFont (badgeFont);
            // A minimum scale of 1.0 keeps the letters from being squeezed; a label too long for
            // the badge is cut short instead.
            graphics.drawFittedText (label, area, juce::Justification::centred, 1, 1.0f);
        }
    };

    // Measures the number as it will be drawn and adds 2 pixels of room, held to 8..16: a text 9
    // pixels wide gets 11, one of 20 gets 16. Rows without a number take the minimum, so their
    // names still start clear of the left edge.
    int numberColumnWidth (const juce::String& number, const juce::Font& font)
    {
        if (number.isEmpty())
            return 8;

        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, number, 0.0f, 0.0f);
        const auto width = juce::roundToInt (glyphs.getBoundingBox (0, -1, true).getWidth());
        return juce::jlimit (8, 16, width + 2);
    }
}

//==============================================================================
PresetBrowser::PresetBrowser (TrellumAudioProcessor& p)
    : processor (p)
{
    // Must come first: adopting a list below works on the filter column and list box that this
    // call creates and connects.
    initialiseComponents();

    // The loader gets the same signature function and ticket counter that the browser uses itself,
    // so adoptLoadedList can compare its results directly with the list shown.
    listLoader = std::make_unique<PresetListLoader> (
        processor.getPresetManager(),
        [this] (const juce::Array<PresetInfo>& list) { return buildListSignature (list); },
        listTickets,
        [this] (const PresetListLoader::Result& loaded) { adoptLoadedList (loaded); });
    baselineReader = std::make_unique<PresetStateReader> (
        processor.getPresetManager(),
        [this] (const juce::String& file, const juce::ValueTree& stored) { adoptReadBaseline (file, stored); });

    // Opening the editor reads no preset file on the message thread and costs
    // the same whatever the library holds: the factory presets and the current
    // preset's entry, as far as it is known. The whole list follows from the
    // loader's thread, browser shown or not: Previous and Next walk it, and a
    // restored preset takes its place in it.
    const auto list = processor.getPresetManager().getFactoryPresetsAndCurrent();
    // Passing false marks the list as partial. shownTicket is still 0 here, so a loaded list with
    // any higher number replaces this one.
    adoptList (list, buildListSignature (list), false);
    syncToProcessorPreset();
    listLoader->request();
}

PresetBrowser::~PresetBrowser()
{
    removeMouseListener (this);
    // The list box keeps a bare pointer to its model, and visiblePresets, from which getNumRows
    // answers, is destroyed before presetList because it is declared after it. Cutting the link
    // here keeps the list from asking a half-destroyed browser.
    presetList.setModel (nullptr);
}

void PresetBrowser::initialiseComponents()
{
    presetList.setModel (this);
    presetList.setRowHeight (PresetRowLayout::rowHeight);
    presetList.setOpaque (false);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    presetList.setWantsKeyboardFocus (true);
    presetList.setTooltip ("Click to load.");
    presetList.setMouseCursor (juce::MouseCursor::NormalCursor);

    if (auto* viewport = presetList.getViewport())
    {
        viewport->setOpaque (false);
        viewport->setScrollBarsShown (true, false);
        viewport->setScrollBarThickness (scrollBarThickness);
        // The bar stays visible even when the rows fit, so the width left for a row does not jump
        // as filters change the number of rows.
        viewport->getVerticalScrollBar().setAutoHide (false);
        viewport->setMouseCursor (juce::MouseCursor::NormalCursor);
    }

    addAndMakeVisible (presetList);
    // Hears the mouse over every descendant, the list's rows included.
    addMouseListener (this, true);

    sourceSwitch = std::make_unique<BrowserSourceSwitch>();
    // The initial selection is set before the callback is assigned, so it cannot run
    // sourceSwitchChanged during construction. The filter column below follows the same order.
    sourceSwitch->setSelectedSource (sourceTabText (sourceFilter));
    sourceSwitch->onChange = [this] (const juce::String& text) { sourceSwitchChanged (text); };
    addAndMakeVisible (*sourceSwitch);

    filterColumn = std::make_unique<BrowserFilterColumn>();
    filterColumn->setSelectedLabel (getFilterCaption());
    filterColumn->onSelect = [this] (BrowserFilterColumn::Kind kind, const juce::String& value)
    {
        filterColumnSelected (kind, value);
    };
    // The false leaves ownership with the filterColumn pointer; with true the viewport would
    // delete the component a second time. The viewport is declared after the column and so is
    // destroyed before it.
    filterViewport.setViewedComponent (filterColumn.get(), false);
    filterViewport.setScrollBarsShown (true, false);
    filterViewport.setScrollBarThickness (scrollBarThickness);
    // With the bar always present, layoutFilterColumn can take its thickness off the width without
    // asking whether it is shown.
    filterViewport.getVerticalScrollBar().setAutoHide (false);
    filterViewport.setOpaque (false);
    addAndMakeVisible (filterViewport);

    // onClose is looked up at the click, not now, because the editor assigns it after the browser
    // has been constructed.
    configureButton (closeButton, "Close", "Close.", [this] { if (onClose != nullptr) onClose(); });
    setButtonIcon (closeButton, "x", true);
    setButtonIconSize (closeButton, 7.0f);
    configureButton (randomButton, "Random", "Load a random preset.", [this] { loadRandomFactoryPreset(); });
    configureButton (saveButton, "Save", "Save over this preset.", [this] { savePreset (false); });
    saveButton.getProperties().set ("buttonRole", "primary");
    configureButton (saveAsButton, "Save As", "Save a new preset.", [this] { savePreset (true); });
    configureButton (renameButton, "Rename", "Rename this preset.", [this] { renameCurrentPreset(); });
    configureButton (deleteButton, "Delete", "Delete this preset.", [this] { deleteCurrentPreset(); });
    deleteButton.getProperties().set ("buttonRole", "destructive");

    for (auto* button : { &closeButton, &randomButton })
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PresetBrowser::configureButton (juce::TextButton& button, const juce::String& text, const juce::String& tooltip,
                                     std::function<void()> action)
{
    button.setButtonText (text);
    button.setTooltip (tooltip);
    button.onClick = std::move (action);
    // A click leaves the keyboard focus where it was: Return must not press the button again.
    button.setMouseClickGrabsKeyboardFocus (false);
    addAndMakeVisible (button);
}

juce::TextButton& PresetBrowser::getHeaderButton (HeaderButton which) noexcept
{
    switch (which)
    {
        case HeaderButton::close:  return closeButton;
        case HeaderButton::random: return randomButton;
        case HeaderButton::save:   return saveButton;
        case HeaderButton::saveAs: return saveAsButton;
        case HeaderButton::rename: return renameButton;
        case HeaderButton::remove: return deleteButton;
    }
    // Reached just for a value outside the enum; a function that returns a reference has to name
    // some button here too.
    return closeButton;
}

//==============================================================================
void PresetBrowser::resized()
{
    // The panel has a border of one pixel on each side, so sizes are worked out for the inner area
    // and positions are shifted by 1. For a panel of 902 by 602 the inner area is 900 by 600, the
    // left column 220 wide, and the list sits at 222, 89 with a size of 679 by 512, which ends
    // right at the border.
    const auto w = juce::jmax (0, getWidth() - 2);
    const auto h = juce::jmax (0, getHeight() - 2);
    const auto hh = juce::jmin (headerHeight, h);
    const auto by = (hh - buttonHeight) / 2 + 1;

    closeButton.setBounds (w - 35, by, buttonHeight, buttonHeight);
    // Listed from right to left, since the loop counts away from the close button. Delete ends at
    // w - 43, 8 pixels before the close button at w - 35, and Random, the last, starts at w - 395.
    juce::TextButton* rowOfFive[] = { &deleteButton, &renameButton, &saveAsButton, &saveButton, &randomButton };
    for (int i = 0; i < 5; ++i)
        rowOfFive[i]->setBounds (w - 107 - headerButtonPitch * i, by, headerButtonWidth, buttonHeight);

    const auto lc = leftColumnWidth (w, true);
    // From here each size is capped by what is left after the one before it, so a tiny panel gives
    // empty areas rather than negative widths or heights.
    const auto rest = w - lc;
    const auto gap = juce::jmin (1, rest);
    const auto hr = h - hh;
    const auto sh = juce::jmin (stripHeight, hr);
    const auto fh = juce::jmax (0, sh - 16);

    sourceSwitch->setBounds (9, hh + 9, juce::jmax (0, lc - 16), fh);
    filterViewport.setBounds (1, hh + sh + 1, lc, hr - sh);
    layoutFilterColumn();
    // Kept in a member because the search field exists just while the browser is visible; a field
    // that is absent now can be placed later without another layout.
    searchBounds = { lc + gap + 9, hh + 9, juce::jmax (0, rest - gap - 16), fh };
    if (searchEditor != nullptr)
        searchEditor->setBounds (searchBounds);
    presetList.setBounds (lc + gap + 1, hh + sh + 1, rest - gap, hr - sh);
}

void PresetBrowser::layoutFilterColumn()
{
    if (filterColumn == nullptr)
        return;

    // Leaves room for the scroll bar: a viewport of 220 gives a column of 216. Width and height
    // are kept at 1 or more.
    const auto width = juce::jmax (1, filterViewport.getWidth() - scrollBarThickness);
    // Just the width is imposed; position and height carry over, so a resize does not undo the
    // column's scroll position.
    if (width != filterColumn->getWidth())
        filterColumn->setBounds (filterColumn->getX(), filterColumn->getY(), width, juce::jmax (1, filterColumn->getHeight()));
}

void PresetBrowser::paint (juce::Graphics& g)
{
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    const auto w = juce::jmax (0, getWidth() - 2);
    const auto h = juce::jmax (0, getHeight() - 2);
    const auto hh = juce::jmin (headerHeight, h);

    g.fillAll (BrowserPanelColours::panelFill);
    g.setColour (BrowserPanelColours::panelFill);
    g.fillRect (1, 1, w, hh);

    g.setColour (palette[P::border]);
    g.fillRect (1, hh + 1, w, 1);

    g.setColour (palette[P::text]);
    g.setFont (Theme::getFont (18.0f, true));
    g.drawText ("Preset Browser", 17, 1, juce::jmax (0, w - 32), juce::jmax (0, hh),
                juce::Justification::centredLeft, true);

    g.setColour (palette[P::border]);
    // The unlowered width differs from the one resized uses only when the inner width is below
    // 140.
    g.fillRect (leftColumnWidth (w, false) + 1, hh + 1, 1, h - hh);
    // The last pixel line of the strip: with a full header this is y 88, and the list and filter
    // column start at 89.
    g.fillRect (1, hh + stripHeight, w, 1);
    g.drawRect (getLocalBounds(), 1);
}

//==============================================================================
juce::Rectangle<int> PresetBrowser::getRowBounds (int row) const
{
    const auto* viewport = presetList.getViewport();
    if (viewport == nullptr)
        return {};

    // Works from the row number and scroll position alone, so it also answers for rows scrolled
    // out of view, with a y outside the viewport. With rows of 30 pixels and a scroll of 250, row
    // 10 is at 300 - 250 = 50 below the viewport's top. The width leaves out the scroll bar.
    return { viewport->getX(), row * presetList.getRowHeight() + viewport->getY() - viewport->getViewPositionY(),
             viewport->getMaximumVisibleWidth(), presetList.getRowHeight() };
}

int PresetBrowser::getNumRows()
{
    return visiblePresets.size();
}

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // JUCE may ask for rows past the end of the model, so the index is checked before it is used.
    if (! juce::isPositiveAndBelow (row, visiblePresets.size()))
        return;

    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    const auto entry = visiblePresets[row];
    // The row number alone is not enough: the entry in that row must also be the current preset,
    // or a stale currentRow would highlight a stranger.
    const bool isCurrent = hasCurrentPreset.load() && row == currentRow && isSamePreset (currentPreset, entry);
    const bool highlighted = rowIsSelected || isCurrent;

    if (highlighted)
    {
        g.setColour (palette[P::selection].withAlpha (row == hoverRow ? 0.84f : 0.68f));
        g.fillRect (0, 0, width, height);
    }
    else if (row == hoverRow)
    {
        g.setColour (palette[P::hover]);
        g.fillRect (0, 0, width, height);
    }

    auto name = entry.name;
    if (row == currentRow && currentPresetEdited.load())
        name << " (edited)";

    const auto number = PresetRowLayout::numberText (entry, row);
    const auto numberFont = Theme::getFont (10.0f, true);
    const auto nw = numberColumnWidth (number, numberFont);

    g.setColour (palette[P::text].withAlpha (highlighted ? 0.82f : 0.6f));
    g.setFont (numberFont);
    g.drawFittedText (number, 16, 0, nw, height, juce::Justification::centredLeft, 1, 1.0f);

    const auto g0 = juce::jmax (0, width - 24);
    // Moves the name past the number and a gap of 4 while its right edge stays 8 pixels from the
    // row's end. For a row of 600 with a number column of 12, m is 16 and the name area runs from
    // 32 to 592.
    const auto m = juce::jmin (g0, nw + 4);
    juce::Rectangle<int> nameArea (16 + m, 0, g0 - m, height);

    // The current preset shows the tags tracked for it by the browser, which may differ from those
    // stored in its list entry.
    const auto tags = isCurrent ? currentPresetTags : entry.tags;

    if (PresetRowLayout::isWideRow (width))
    {
        // Gives up 272 pixels on the right to the badges and star, or whatever the name has if
        // that is less. The area of 32 to 592 above then ends at 320.
        nameArea.removeFromRight (juce::jmin (nameArea.getWidth(), 272));

        const juce::Rectangle<int> rowArea (0, 0, width, height);
        const auto star = PresetRowLayout::getStarBounds (rowArea);
        // The star's top edge serves as the badges' y, so both sit on one line.
        const RowBadgePainter badges { g, Theme::getFont (9.0f, true), highlighted, star.getY() };

        for (int i = 0; i < PresetRowLayout::numBadges; ++i)
            badges.drawBadge (PresetRowLayout::badgeLabel (i), PresetRowLayout::getBadgeBounds (rowArea, i).getX(),
                              PresetRowLayout::isBadgeActive (i, tags), laneBadgeColours[(size_t) i]);

        if (isFavoritablePresetId (entry.id))
        {
            const bool favourite = isFavorite (entry.id);
            const auto colour = favourite ? BrowserPanelColours::favouriteStar : BrowserPanelColours::plainStar;

            // An icon that cannot be drawn is replaced by an asterisk in the same colour, so the
            // favourite state stays visible.
            if (! drawIcon (g, favourite ? "star-filled" : "star", star.reduced (2).toFloat(), colour))
            {
                g.setColour (colour);
                g.setFont (Theme::getFont (11.0f, true));
                g.drawFittedText ("*", star, juce::Justification::centred, 1, 1.0f);
            }
        }
    }

    g.setColour (palette[P::text]);
    g.setFont (Theme::getFont (11.0f, false));
    g.drawFittedText (name, nameArea, juce::Justification::centredLeft, 1, 0.9f);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    // Later clicks of a multiple click are left to listBoxItemDoubleClicked; otherwise a double
    // click would request the load here a second time.
    if (e.mods.isRightButtonDown() || ! juce::isPositiveAndBelow (row, visiblePresets.size()) || e.getNumberOfClicks() > 1)
        return;

    // A copy, not a reference, so the entry stays valid if toggling a favourite or loading changes
    // visiblePresets.
    const auto entry = visiblePresets[row];
    const auto star = PresetRowLayout::getStarBounds (getRowBounds (row));
    // The event arrives in the coordinates of the component that was clicked, while getRowBounds
    // answers in those of the list box; both must be in the same space for the star test.
    const auto position = e.getEventRelativeTo (&presetList).getPosition();

    // A click on the star changes the favourite without loading the preset. If the toggle reports
    // false, the click counts as an ordinary one and loads.
    if (star.contains (position) && isFavoritablePresetId (entry.id) && toggleFavorite (row))
        return;

    keyboardRow = row;
    presetList.selectRow (row);
    requestLoadPreset (entry, false, false);
}

void PresetBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || ! juce::isPositiveAndBelow (row, visiblePresets.size()))
        return;

    const auto entry = visiblePresets[row];
    const auto star = PresetRowLayout::getStarBounds (getRowBounds (row));
    // Two quick clicks on a star must neither load the preset nor close the browser; the first has
    // already been handled as a single click.
    if (star.contains (e.getEventRelativeTo (&presetList).getPosition()) && isFavoritablePresetId (entry.id))
        return;

    keyboardRow = row;
    presetList.selectRow (row);
    // The first click has already asked for this load; this request differs in asking for the
    // browser to close afterwards.
    requestLoadPreset (entry, true, false);
}

void PresetBrowser::returnKeyPressed (int lastRowSelected)
{
    if (! juce::isPositiveAndBelow (lastRowSelected, visiblePresets.size()))
        return;

    keyboardRow = lastRowSelected;
    requestLoadPreset (visiblePresets[lastRowSelected], false, false);
}

void PresetBrowser::repaintRow (int row)
{
    // The hover row is -1 while the mouse is over no row, and callers pass it on without checking.
    if (row >= 0)
        presetList.repaintRow (row);
}

//==============================================================================
void PresetBrowser::mouseMove (const juce::MouseEvent& e)
{
    // As a listener the browser also receives events from its descendants, each in that
    // component's own coordinates, hence the conversion to the list's.
    updateHover (e.getEventRelativeTo (&presetList).getPosition());
}

void PresetBrowser::mouseExit (const juce::MouseEvent& e)
{
    lastMouse = e.getEventRelativeTo (&presetList).getPosition();
    // The old row must be repainted before its number is cleared, or its hover colour would stay
    // on screen.
    repaintRow (hoverRow);
    hoverRow = -1;
    updateListMouseCursor();
}

void PresetBrowser::mouseDown (const juce::MouseEvent& e)
{
    // Counts the field's own children as part of it and accepts null, because it is also asked
    // about the focused component, which may not exist.
    const auto inSearch = [this] (const juce::Component* c)
    {
        return c != nullptr && searchEditor != nullptr && (c == searchEditor.get() || searchEditor->isParentOf (c));
    };

    if (inSearch (e.eventComponent))
        return;

    // A click elsewhere in the panel takes the keyboard from the search field and hands it to the
    // list, so arrow keys and Return act on rows again.
    if (inSearch (juce::Component::getCurrentlyFocusedComponent()))
        presetList.grabKeyboardFocus();
}

void PresetBrowser::visibilityChanged()
{
    // Follows the browser's own visible flag, whereas the check below also needs its parents to be
    // on screen. A browser made visible inside a hidden parent therefore gets its field but does
    // no refresh and takes no focus.
    showSearchField (isVisible());
    if (! isShowing())
    {
        repaintRow (hoverRow);
        hoverRow = -1;
        return;
    }

    refreshPresetListInBackground();
    updateHover();

    // Chosen after the refresh, which may have changed the rows. The current preset's row is
    // preferred; if the filters hide it, the row last used is taken.
    const auto row = juce::isPositiveAndBelow (currentRow, visiblePresets.size()) ? currentRow : keyboardRow;
    if (juce::isPositiveAndBelow (row, visiblePresets.size()))
    {
        presetList.selectRow (row);
        // The row may be selected already (refreshList selects without scrolling).
        scrollSelectedRowIntoView();
    }

    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus already in the list or one of its children is left where it is.
    if (focused != &presetList && ! presetList.isParentOf (focused))
        presetList.grabKeyboardFocus();
}

//==============================================================================
juce::Array<PresetInfo> PresetBrowser::takeStoreList()
{
    auto& store = processor.getPresetManager();

    // The store caches its list until its own writes; files copied in, removed
    // or changed by anyone else show up here.
    if (folderWatch.hasChanged())
        store.invalidatePresetList();

    return store.getAllPresets();
}

void PresetBrowser::reloadPresetList()
{
    // The number is drawn before the list is built, so a scan that the loader began earlier counts
    // as older: if it holds 4 and this call takes 5, its result is dropped on arrival.
    shownTicket = ++listTickets;
    const auto list = takeStoreList();
    adoptList (list, buildListSignature (list));
}

bool PresetBrowser::refreshPresetListIfChanged()
{
    // The ticket advances even when the signature proves equal, because the rows shown are then
    // confirmed as of this moment and an earlier scan must not replace them.
    shownTicket = ++listTickets;
    const auto list = takeStoreList();
    const auto signature = buildListSignature (list);

    if (signature == listSignature)
        return false;

    adoptList (list, signature);
    return true;
}

void PresetBrowser::refreshPresetListInBackground()
{
    // What is already known goes up first, without waiting for the disk; the loader's scan then
    // corrects it.
    adoptKnownList();
    rescanPresetListInBackground();
}

void PresetBrowser::showOwnWrite()
{
    // The store's listings hold the write already: a scan that began before
    // it is older than what shows now.
    shownTicket = ++listTickets;

    juce::Array<PresetInfo> known;
    if (! processor.getPresetManager().getKnownPresets (known))
    {
        // A folder not scanned yet in this process keeps the rows it shows
        // until the loader's list comes.
        juce::Array<PresetInfo> listing;
        // Just the yes or no matters here; the entries themselves come from known, which is used
        // below for the folders whose listing is complete.
        const bool packsKnown = findKnownPresetListing (getPacksFolder(), listing);
        const bool userKnown = findKnownPresetListing (getUserPresetsFolder(), listing);

        juce::Array<PresetInfo> merged;
        // Puts the list together source by source. If the user folder is known and the packs
        // folder is not, factory and user entries come from the store and pack entries from the
        // list shown so far, so a save does not make the packs vanish.
        for (const auto source : { PresetSource::factory, PresetSource::pack, PresetSource::user })
        {
            const bool fromStore = source == PresetSource::factory || (source == PresetSource::pack ? packsKnown : userKnown);
            for (const auto& entry : fromStore ? known : allPresets)
                if (entry.source == source)
                    merged.add (entry);
        }
        known = std::move (merged);
    }

    const auto signature = buildListSignature (known);
    if (signature != listSignature)
        adoptList (known, signature);

    rescanPresetListInBackground();
}

void PresetBrowser::rescanPresetListInBackground()
{
    listLoader->request();
}

void PresetBrowser::adoptKnownList()
{
    // A folder whose listing is not known (a write went into it since its last
    // scan) would make its rows vanish until the loader is done.
    juce::Array<PresetInfo> list;
    if (! processor.getPresetManager().getKnownPresets (list))
        return;

    // No ticket is taken for this list, so the scan requested after it can still replace it.
    const auto signature = buildListSignature (list);
    if (signature != listSignature)
        adoptList (list, signature);
}

void PresetBrowser::adoptLoadedList (const PresetListLoader::Result& loaded)
{
    // A list older than the one shown is not taken; the store's current preset
    // may still have changed with it.
    if (loaded.ticket > shownTicket)
    {
        shownTicket = loaded.ticket;
        if (loaded.signature != listSignature)
            adoptList (loaded.list, loaded.signature);
        else
            wholeListArrived();
    }

    // Comes after the adoption, because the lookup in it must search the new allPresets.
    followStoreIdentity();
}

void PresetBrowser::followStoreIdentity()
{
    const auto storeCurrent = processor.getPresetManager().getCurrentPreset();
    const bool same = hasCurrentPreset.load() && currentPreset.source == storeCurrent.source
                      && currentPreset.id == storeCurrent.id && currentPreset.name == storeCurrent.name
                      && currentPreset.index == storeCurrent.index && isSamePresetFile (currentPreset.file, storeCurrent.file);

    // A preset restored before its folder was listed has its entry now.
    const bool entryArrived = same && indexOfPreset (currentPreset) < 0
                              && findPresetEntry (allPresets, storeCurrent.source, storeCurrent.id, storeCurrent.file,
                                                  storeCurrent.name, storeCurrent.index) >= 0;

    // Syncing may read the preset's file again for the baseline, so it is skipped when neither the
    // identity nor the entry has changed.
    if (! same || entryArrived)
        syncToProcessorPreset();
}

void PresetBrowser::adoptList (const juce::Array<PresetInfo>& list, const juce::String& signature, bool whole)
{
    // List and signature change together; a signature from another list would make later
    // comparisons skip a needed rebuild or repeat a needless one.
    allPresets = list;
    listSignature = signature;
    rebuildFilterColumn();
    applyFilters();
    refreshList();

    if (whole)
        wholeListArrived();
    else
        listIsWhole = false;
}

void PresetBrowser::wholeListArrived()
{
    listIsWhole = true;
    // Steps are summed while they wait, so two presses of Next and one of Previous arrive here as
    // 1, and presses that cancel out leave nothing to do.
    if (pendingSteps == 0)
        return;

    // After whatever adopted the list has finished with it.
    juce::Component::SafePointer<PresetBrowser> safe (this);
    // The browser may be deleted before the message is delivered; the safe pointer is null then
    // and the call does nothing.
    juce::MessageManager::callAsync ([safe] { if (safe != nullptr) safe->runPendingSteps(); });
}

void PresetBrowser::scrollSelectedRowIntoView()
{
    const auto row = presetList.getSelectedRow();
    // Without a selection the row is -1, which this check rejects as well.
    if (juce::isPositiveAndBelow (row, visiblePresets.size()))
        presetList.scrollToEnsureRowIsOnscreen (row);
}

void PresetBrowser::applyThemeColours()
{
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    presetList.setOpaque (false);
    presetList.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));

    applySearchFieldColours();

    for (auto* button : { &closeButton, &randomButton, &saveButton, &saveAsButton, &renameButton, &deleteButton })
    {
        // 0xe6 is 230 of 255, about 90 percent. Without the cast the integer would fit the byte
        // and the fraction overloads of withAlpha equally well, and the call would not compile.
        button->setColour (juce::TextButton::textColourOffId, palette[P::text].withAlpha ((juce::uint8) 0xe6));
        button->setColour (juce::TextButton::textColourOnId, palette[P::text].withAlpha ((juce::uint8) 0xe6));
    }

    sourceSwitch->repaint();
    filterColumn->repaint();
    repaint();
}

void PresetBrowser::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    const auto hh = juce::jmin (headerHeight, juce::jmax (0, getHeight() - 2));
    const juce::Rectangle<int> headerArea (1, 1, juce::jmax (0, getWidth() - 2), hh);
    const juce::Rectangle<int> titleArea (17, 1, juce::jmax (0, getWidth() - 2 - 32), hh);

    for (const auto& r : { headerArea, titleArea })
        if (! r.isEmpty())
            rects.add (r);

    const auto* viewport = presetList.getViewport();
    if (viewport == nullptr)
        return;

    const auto visibleArea = viewport->getBounds();
    for (int row = 0; row < visiblePresets.size(); ++row)
    {
        // Row and viewport are both in the list box's coordinates here. A row cut by the
        // viewport's edge adds just its visible part, and one scrolled out gives an empty
        // rectangle and is left out.
        const auto inList = getRowBounds (row).getIntersection (visibleArea);
        // Shifts from the list's coordinates to the panel's: with the list at 222, 89, a row at 0,
        // 28 is reported at 222, 117.
        if (! inList.isEmpty())
            rects.add (inList + presetList.getPosition());
    }
}
