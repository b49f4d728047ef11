/*
 * Narrows the full preset list to the visible rows and keeps selection, buttons, cursor and
 * tooltip in step with them. A tab or filter choice changes the filter fields, applyFilters
 * rebuilds visiblePresets from allPresets, and refreshList then finds the current preset again.
 * Row numbers index visiblePresets, so they go stale whenever it is rebuilt. The mouse methods
 * share lastMouse and hoverRow, which updateHover sets before it updates the cursor and tooltip.
 */
#include "UI/Browser/PresetBrowser.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetListFilter.h"
#include "UI/Browser/PresetListSignature.h"
#include "UI/Browser/PresetRowLayout.h"

namespace
{
    // A JUCE child component shows its own cursor unless told to use its parent's, so the cursor
    // is set all the way down the tree.
    void setMouseCursorRecursively (juce::Component& component, const juce::MouseCursor& cursor)
    {
        component.setMouseCursor (cursor);
        for (auto* child : component.getChildren())
            setMouseCursorRecursively (*child, cursor);
    }
}

//==============================================================================
bool PresetBrowser::isFavorite (const juce::String& id) const
{
    return processor.getPresetManager().isFavorite (id);
}

// Returns the first match, or -1 when the filters hide the preset; callers take -1 as "no row".
int PresetBrowser::findVisibleRow (const PresetInfo& entry) const
{
    for (int row = 0; row < visiblePresets.size(); ++row)
        if (isSamePreset (visiblePresets.getReference (row), entry))
            return row;

    return -1;
}

juce::String PresetBrowser::buildListSignature (const juce::Array<PresetInfo>& entries) const
{
    return buildPresetListSignature (entries, [this] (const juce::String& id) { return isFavorite (id); });
}

// Leaves currentRow, keyboardRow and hoverRow as they were, although they may now point at other
// presets. Follow it with refreshList, as the callers here do.
void PresetBrowser::applyFilters()
{
    const PresetListFilter filter { sourceFilter, typeFilter, genreFilter, searchText };
    visiblePresets = filterPresets (allPresets, filter, [this] (const juce::String& id) { return isFavorite (id); });

    presetList.updateContent();
    presetList.repaint();
}

void PresetBrowser::rebuildFilterColumn()
{
    juce::StringArray genres;

    if (sourceFilter == PresetListFilter::factoryTab)
    {
        genres = collectGenreNames (allPresets);
        // A genre that no preset carries any longer is dropped, or the list would stay filtered by
        // a choice the column no longer offers.
        if (genreFilter.isNotEmpty() && ! genres.contains (genreFilter))
            genreFilter.clear();
    }
    else
    {
        // Genres are offered on the factory tab only. typeFilter is kept across tabs.
        genreFilter.clear();
    }

    sourceSwitch->setSelectedSource (sourceTabText (sourceFilter));
    filterColumn->setGenres (genres);
    filterColumn->rebuildEntries();
    filterColumn->repaint();
    filterColumn->setSelectedLabel (getFilterCaption());
}

juce::String PresetBrowser::getFilterCaption() const
{
    return filterCaption (typeFilter, genreFilter);
}

void PresetBrowser::refreshList()
{
    const bool hasCurrent = hasCurrentPreset.load();

    // Without a current preset currentRow keeps its old value, so the test below asks hasCurrent
    // before trusting it.
    if (hasCurrent)
        currentRow = findVisibleRow (currentPreset);

    if (hasCurrent && juce::isPositiveAndBelow (currentRow, visiblePresets.size()))
    {
        keyboardRow = currentRow;
        // The first true stops the list from scrolling to the row, so a refresh does not move the
        // user's view; the second deselects the other rows.
        presetList.selectRow (currentRow, true, true);
    }
    else
    {
        keyboardRow = -1;
        presetList.deselectAllRows();
    }

    // A preset restored before its folder was listed may have no file yet.
    const bool writable = hasCurrent && currentPreset.source != PresetSource::factory && currentPreset.file.isNotEmpty();
    saveButton.setEnabled (writable);
    // Saving under a new name needs no existing file, so for a factory preset this is the one
    // button of the four left enabled.
    saveAsButton.setEnabled (hasCurrent);
    renameButton.setEnabled (writable);
    deleteButton.setEnabled (writable);
    // Reads the enabled states, so it has to come after they are set.
    updateButtonCursors();

    presetList.updateContent();
    // Filtering can put another row under a pointer that has not moved.
    updateHover();
    presetList.repaint();
    repaint();
}

void PresetBrowser::updateButtonCursors()
{
    for (auto* button : { &saveButton, &saveAsButton, &renameButton, &deleteButton })
        button->setMouseCursor (button->isEnabled() ? juce::MouseCursor::PointingHandCursor
                                                    : juce::MouseCursor::NormalCursor);
}

//==============================================================================
int PresetBrowser::getRowUnderMouse (const juce::ListBox& list) const
{
    const auto* viewport = list.getViewport();
    if (! list.isShowing() || viewport == nullptr || ! list.getLocalBounds().contains (lastMouse))
        return -1;

    // Adds the scroll offset to the pointer's height inside the viewport, then divides by the row
    // height. With the view scrolled to 50, the pointer at 34, the viewport at 4 and rows 20 high,
    // (50 + 34 - 4) / 20 gives row 4. Space below the last row gives -1.
    const auto row = (viewport->getViewPositionY() + lastMouse.y - viewport->getY()) / list.getRowHeight();
    return juce::isPositiveAndBelow (row, visiblePresets.size()) ? row : -1;
}

void PresetBrowser::updateHover (std::optional<juce::Point<int>> pointer)
{
    // Events bring the position; other callers read where the pointer is now.
    const auto position = pointer.has_value()
                              ? *pointer
                              : presetList.getLocalPoint (nullptr, juce::Desktop::getInstance().getMainMouseSource()
                                                                       .getScreenPosition().roundToInt());
    const bool moved = position != lastMouse;
    // Must be stored before the row lookup, which reads lastMouse rather than taking a position.
    lastMouse = position;

    const auto oldHover = hoverRow;
    const auto row = getRowUnderMouse (presetList);

    if (row != hoverRow)
    {
        repaintRow (hoverRow);
        hoverRow = row;
        repaintRow (hoverRow);
    }

    updateListMouseCursor();

    // The tooltip depends on the place within a row, such as the star or a badge, so a move inside
    // the same row also renews it.
    if (moved || row != oldHover)
        updateListTooltip();
}

void PresetBrowser::updateListMouseCursor()
{
    bool pointing = false;

    if (presetList.getLocalBounds().contains (lastMouse))
    {
        const auto* viewport = presetList.getViewport();
        const auto row = viewport != nullptr
                             ? (viewport->getViewPositionY() + lastMouse.y - viewport->getY()) / presetList.getRowHeight()
                             : -1;
        // The row number comes from the height alone; the bounds test also rejects a pointer
        // beside the row.
        pointing = juce::isPositiveAndBelow (row, visiblePresets.size()) && getRowBounds (row).contains (lastMouse);
    }

    if (! pointing && juce::isPositiveAndBelow (hoverRow, visiblePresets.size()))
        pointing = getRowBounds (hoverRow).contains (lastMouse);

    const auto listCursor = pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
    setMouseCursorRecursively (presetList, listCursor);
    if (auto* viewport = presetList.getViewport())
        setMouseCursorRecursively (*viewport, listCursor);
}

void PresetBrowser::updateListTooltip()
{
    const auto tooltip = [this]() -> juce::String
    {
        if (! juce::isPositiveAndBelow (hoverRow, visiblePresets.size()))
            return "Click to load.";

        const auto entry = visiblePresets[hoverRow];
        const auto row = getRowBounds (hoverRow);
        if (! row.contains (lastMouse))
            return "Click to load.";

        // Star and badges have tooltips only in wide rows; a narrow row answers with its name
        // tooltip everywhere.
        if (! PresetRowLayout::isWideRow (row.getWidth()))
            return PresetRowLayout::nameTooltip (entry);

        if (isFavoritablePresetId (entry.id) && PresetRowLayout::getStarBounds (row).contains (lastMouse))
            return isFavorite (entry.id) ? "Remove from favorites." : "Add to favorites.";

        // The current preset's row uses the tags computed from the live state, so its badges
        // follow unsaved edits. Comparing the presets as well as the row numbers guards against a
        // currentRow left over from an earlier list.
        const bool live = hasCurrentPreset.load() && currentRow == hoverRow && isSamePreset (entry, currentPreset);
        const auto& tags = live ? currentPresetTags : entry.tags;

        // Inactive badges are skipped, so pointing at one falls through to the name tooltip.
        for (int badge = 0; badge < PresetRowLayout::numBadges; ++badge)
            if (PresetRowLayout::isBadgeActive (badge, tags)
                && PresetRowLayout::getBadgeBounds (row, badge).contains (lastMouse))
                return PresetRowLayout::badgeTooltip (badge);

        return PresetRowLayout::nameTooltip (entry);
    }();

    presetList.setTooltip (tooltip);
}

//==============================================================================
void PresetBrowser::sourceSwitchChanged (const juce::String& text)
{
    sourceFilter = sourceTabFromText (text);
    // Comes before applyFilters because it may clear genreFilter, which the filter reads.
    rebuildFilterColumn();
    applyFilters();
    refreshList();
}

void PresetBrowser::filterColumnSelected (BrowserFilterColumn::Kind kind, const juce::String& value)
{
    // Type and genre exclude each other: choosing a genre while a type is set clears the type, so
    // the list is filtered by the genre alone. The column's entries stay the same, so only its
    // selected label is updated.
    if (kind == BrowserFilterColumn::Kind::All)
    {
        typeFilter.clear();
        genreFilter.clear();
    }
    else if (kind == BrowserFilterColumn::Kind::Type)
    {
        typeFilter = value;
        genreFilter.clear();
    }
    else
    {
        genreFilter = value;
        typeFilter.clear();
    }

    filterColumn->setSelectedLabel (getFilterCaption());
    applyFilters();
    refreshList();
}
