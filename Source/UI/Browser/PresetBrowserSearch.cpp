/*
 * Filters the preset list by typed text and loads a result from the keyboard. SearchTextEditor
 * paints its own extras and handles the clear button inside the field, while PresetBrowser keeps
 * the text and creates or drops the field through showSearchField. An edit, or a click that clears
 * the text, comes back through onTextChange to searchTextChanged, which stores the text, filters
 * the list and refreshes it. Escape and Return arrive the same way, and Return ends in
 * requestLoadPreset. These handlers use searchEditor without a null test and rely on the guards
 * set in showSearchField.
 */
#include "UI/Browser/PresetBrowser.h"

#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
    constexpr int maxSearchChars = 64;
    // Shared by the text border and the button bounds, so that typed text ends where the button's
    // strip begins.
    constexpr int clearButtonRoom = 44;
    // Leaves room for the icon, which is drawn from x = 8 to 20.
    constexpr int textIndent = 28;
}

PresetBrowser::SearchTextEditor::SearchTextEditor()
{
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;

    setMultiLine (false);
    setReturnKeyStartsNewLine (false);
    setEscapeAndReturnKeysConsumed (true);
    setScrollbarsShown (false);
    setInputRestrictions (maxSearchChars);
    setJustification (juce::Justification::centredLeft);
    setBorder (juce::BorderSize<int> (0));
    setIndents (textIndent, 0);
    setFont (Theme::getFont (11.0f, false));
    // The built-in hint stays empty because paintOverChildren draws its own.
    setTextToShowWhenEmpty ({}, juce::Colour (0x00ffffff));
    setPopupMenuEnabled (false);
    setOpaque (false);

    setColour (backgroundColourId, palette[P::field].withAlpha ((juce::uint8) 0xb8));
    setColour (textColourId, palette[P::text]);
    setColour (outlineColourId, palette[P::border]);
    setColour (focusedOutlineColourId, palette[P::borderFocused]);
}

// Empty text gives an empty rectangle, which contains no point, so the hover and click tests need
// no check of their own. A field of 200 by 24 gives x 158, y 2, width 40 and height 20. The jmax
// calls keep the sizes of a tiny field from going negative.
juce::Rectangle<int> PresetBrowser::SearchTextEditor::getClearButtonBounds() const
{
    if (isEmpty())
        return {};

    const auto m = juce::jmin (getWidth(), clearButtonRoom);
    return { getWidth() - m + 2, 2, juce::jmax (0, m - 4), juce::jmax (0, getHeight() - 4) };
}

void PresetBrowser::SearchTextEditor::updateClearButtonSpace()
{
    // Setting the border lays the text out again.
    setBorder (juce::BorderSize<int> (0, 0, 0, isEmpty() ? 0 : clearButtonRoom));
}

void PresetBrowser::SearchTextEditor::mouseMove (const juce::MouseEvent& e)
{
    const bool inside = getClearButtonBounds().contains (e.getPosition());
    // Only crossing the button's edge costs a repaint, not every move.
    if (inside != clearHovered)
    {
        clearHovered = inside;
        repaint();
    }

    setMouseCursor (inside ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::IBeamCursor);
    juce::TextEditor::mouseMove (e);
}

void PresetBrowser::SearchTextEditor::mouseExit (const juce::MouseEvent& e)
{
    if (clearHovered)
    {
        clearHovered = false;
        repaint();
    }

    setMouseCursor (juce::MouseCursor::IBeamCursor);
    juce::TextEditor::mouseExit (e);
}

void PresetBrowser::SearchTextEditor::mouseDown (const juce::MouseEvent& e)
{
    if (getClearButtonBounds().contains (e.getPosition()))
    {
        // The true sends the change notice, so a click filters the list just as typing does. The
        // return below keeps the base class from also placing the caret or starting a selection.
        setText ({}, true);
        grabKeyboardFocus();
        return;
    }

    juce::TextEditor::mouseDown (e);
}

void PresetBrowser::SearchTextEditor::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);

    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;
    const auto h = getHeight();

    if (! isEmpty())
    {
        g.setColour (palette[clearHovered ? P::text : P::textMuted]);
        g.setFont (Theme::getFont (10.0f, false));
        g.drawFittedText ("Clear", getClearButtonBounds(), juce::Justification::centred, 1, 0.8f);
    }

    const auto iconColour = palette[P::textMuted];
    if (! drawIcon (g, "search", juce::Rectangle<float> (8.0f, (float) (h / 2 - 6), 12.0f, 12.0f), iconColour))
    {
        const auto cy = (float) (h / 2);
        juce::Path magnifier;
        magnifier.addEllipse (13.0f - 4.08f, cy - 1.0f - 4.08f, 8.16f, 8.16f);
        // The handle starts on the circle's edge: 2.856 right of and below the centre (13, cy - 1)
        // is a distance of about 4.04, against a radius of 4.08.
        magnifier.startNewSubPath (15.856f, cy + 1.856f);
        magnifier.lineTo (19.0f, cy + 5.0f);
        g.setColour (iconColour);
        g.strokePath (magnifier, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    if (isEmpty() && ! hasKeyboardFocus (true))
    {
        g.setColour (palette[P::textTertiary].withAlpha ((juce::uint8) 0xa6));
        g.setFont (getFont());
        // The 36 is the text indent of 28 plus a right margin of 8.
        g.drawFittedText ("Search...", textIndent, 0, juce::jmax (1, getWidth() - 36), h,
                          juce::Justification::centredLeft, 1, 1.0f);
    }
}

//==============================================================================
// Every juce::TextEditor registers a global mouse listener, and while one
// exists JUCE polls the pointer ten times a second, an X round trip each.
// The field lives only while the browser is visible; its text stays here.
void PresetBrowser::showSearchField (bool shown)
{
    if (shown == (searchEditor != nullptr))
        return;

    if (! shown)
    {
        // This may run inside one of the field's own callbacks (a load that
        // hides the browser), so the field goes on a later message; its
        // callbacks do nothing from now on.
        removeChildComponent (searchEditor.get());
        // The move leaves searchEditor null, so the comparison in each callback fails. A field
        // shown again before the message arrives is a different object and is not destroyed by it.
        retiredSearchEditor = std::move (searchEditor);
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<PresetBrowser> (this)]
        {
            if (safe != nullptr)
                safe->retiredSearchEditor.reset();
        });
        return;
    }

    searchEditor = std::make_unique<SearchTextEditor>();
    auto* field = searchEditor.get();
    field->setTooltip ("Search these presets.");
    field->setText (searchText, juce::dontSendNotification);
    // The text was set without a notice, so the room for the clear button has to be made here.
    field->updateClearButtonSpace();
    field->onTextChange = [this, field] { if (field == searchEditor.get()) searchTextChanged(); };
    field->onEscapeKey = [this, field] { if (field == searchEditor.get()) searchEscapePressed(); };
    field->onReturnKey = [this, field] { if (field == searchEditor.get()) searchReturnPressed(); };
    applySearchFieldColours();
    field->setBounds (searchBounds);
    addAndMakeVisible (*field);
}

void PresetBrowser::applySearchFieldColours()
{
    if (searchEditor == nullptr)
        return;
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;
    searchEditor->setColour (juce::TextEditor::backgroundColourId, palette[P::field].withAlpha ((juce::uint8) 0xb8));
    searchEditor->setColour (juce::TextEditor::textColourId, palette[P::text]);
    searchEditor->setColour (juce::TextEditor::outlineColourId, palette[P::border]);
    searchEditor->setColour (juce::TextEditor::focusedOutlineColourId, palette[P::borderFocused]);
}

void PresetBrowser::searchTextChanged()
{
    searchText = searchEditor->getText();
    searchEditor->updateClearButtonSpace();
    applyFilters();
    refreshList();
    // The list has changed under the pointer: the current row, back in it, shows.
    scrollSelectedRowIntoView();
}

// The first Escape clears the text; another one, on the empty field, moves the focus to the list.
void PresetBrowser::searchEscapePressed()
{
    if (! searchEditor->isEmpty())
        searchEditor->setText ({}, true);
    else
        presetList.grabKeyboardFocus();
}

void PresetBrowser::searchReturnPressed()
{
    if (visiblePresets.isEmpty())
        return;

    auto row = keyboardRow;
    // With no selection getSelectedRow gives -1, which becomes 0, the first match. The jlimit
    // below catches a selection beyond the filtered list: row 9 with 3 visible presets becomes 2.
    if (! juce::isPositiveAndBelow (row, visiblePresets.size()))
        row = juce::jmax (0, presetList.getSelectedRow (0));
    row = juce::jlimit (0, visiblePresets.size() - 1, row);

    keyboardRow = row;
    presetList.selectRow (row);
    // Not forced, so unsaved edits still bring up the question and an unedited current preset is
    // not loaded again.
    requestLoadPreset (visiblePresets[row], false, false);
}
