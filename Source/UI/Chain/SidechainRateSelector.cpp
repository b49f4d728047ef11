/*
 * Lays text items out in a grid of up to four columns, follows the hovered and pressed cells and
 * reports a click through onChange. Hit testing and painting work out the grid from the same
 * column count and the same one-pixel inset, so a change to one needs the same change in the
 * others. A click does not select by itself: the owner answers with setSelectedIndex, which does
 * not call onChange. An index of -1 means no cell.
 */
#include "UI/Chain/SidechainBlock.h"

#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

#include <optional>

using Selector = SidechainBlock::VerticalSegmentedSelector;

void Selector::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    // Keeps the selection inside the new list without telling the owner: going from four items to
    // two moves index 3 to 1.
    if (items.isEmpty())
        selectedIndex = -1;
    else if (selectedIndex >= items.size())
        selectedIndex = items.size() - 1;
    hoveredIndex = pressedIndex = -1;
    repaint();
    updateColumns();
}

void Selector::updateColumns()
{
    // Six items give four columns and two rows. An empty list still gives 1, so the column count
    // is never zero.
    columns = juce::jlimit (1, 4, items.size());
    repaint();
}

void Selector::setSelectedIndex (int index)
{
    // An index past the end falls back to the last item. A negative one passes through, so -1
    // clears the selection.
    const int newIndex = items.isEmpty() ? -1 : juce::jmin (items.size() - 1, index);
    if (newIndex != selectedIndex)
    {
        selectedIndex = newIndex;
        repaint();
    }
}

juce::Rectangle<float> Selector::getCellBounds (int index) const
{
    const int count = items.size();
    if (count == 0)
        return {};
    const int n = juce::jlimit (1, count, columns);
    // Rounds up so a part-filled last row gets its own height: five items in four columns give (5
    // + 3) / 4 = 2 rows, and item 4 sits in column 0 of row 1.
    const int rows = (count + n - 1) / n;
    const float cellWidth = (float) juce::jmax (getWidth() - 2, 0) / (float) n;
    const float cellHeight = (float) juce::jmax (getHeight() - 2, 0) / (float) rows;
    return { 1.0f + (float) (index % n) * cellWidth, 1.0f + (float) (index / n) * cellHeight, cellWidth, cellHeight };
}

int Selector::indexAt (juce::Point<float> point) const
{
    const int count = items.size();
    const float innerWidth = (float) juce::jmax (getWidth() - 2, 0);
    const float innerHeight = (float) juce::jmax (getHeight() - 2, 0);
    // The right and bottom limits are exclusive. With an inner width of 0, no x passes both tests,
    // so the column division below never divides by zero.
    if (count == 0 || point.x < 1.0f || point.y < 1.0f || point.x >= innerWidth + 1.0f || point.y >= innerHeight + 1.0f
        || innerHeight <= 0.0f)
        return -1;

    const int n = juce::jlimit (1, count, columns);
    const int rows = (count + n - 1) / n;
    // With an inner width of 160 and four columns, x = 95 gives 94 / 40 = 2.35, so column 2. The
    // clamp catches float rounding at the far edge.
    const int column = juce::jlimit (0, n - 1, (int) ((point.x - 1.0f) / (innerWidth / (float) n)));
    const int row = juce::jlimit (0, rows - 1, (int) ((point.y - 1.0f) / (innerHeight / (float) rows)));
    const int index = column + n * row;
    // The last row may have blank places: with five items, places 5 to 7 return -1 and act as no
    // cell.
    return index < count ? index : -1;
}

void Selector::mouseMove (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    const int index = indexAt (e.position);
    if (index != hoveredIndex)
    {
        hoveredIndex = index;
        repaint();
    }
}

void Selector::mouseExit (const juce::MouseEvent&)
{
    clearHoverAndPress();
}

void Selector::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled() || items.isEmpty())
        return;
    // A press on the border or a blank place stores -1, which mouseUp does not count as a click.
    pressedIndex = hoveredIndex = indexAt (e.position);
    repaint();
}

void Selector::mouseUp (const juce::MouseEvent& e)
{
    if (! isEnabled() || items.isEmpty())
    {
        // If the selector was disabled during the press, the release only clears the state and
        // reports nothing.
        hoveredIndex = pressedIndex = -1;
        repaint();
        return;
    }

    const int index = indexAt (e.position);
    // A click needs press and release in the same cell. Dragging moves the hover but not
    // pressedIndex, so sliding off and coming back still counts.
    const bool isClick = pressedIndex >= 0 && index == pressedIndex;
    // The press ends before onChange runs, so the callback can change the items or the selection
    // without a stale press.
    pressedIndex = -1;
    hoveredIndex = index;
    repaint();

    if (isClick && index >= 0 && index != selectedIndex && onChange != nullptr)
        onChange (index);
}

void Selector::visibilityChanged()
{
    if (! isVisible())
        clearHoverAndPress();
}

void Selector::enablementChanged()
{
    // Repaints only if there was a hover or press to clear; SidechainBlock::refreshEnabledLook
    // repaints the selector whenever it changes its state.
    if (! isEnabled())
        clearHoverAndPress();
}

void Selector::clearHoverAndPress()
{
    if (hoveredIndex >= 0 || pressedIndex >= 0)
    {
        hoveredIndex = pressedIndex = -1;
        repaint();
    }
}

void Selector::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;
    const bool enabled = isEnabled();
    g.setFont (Theme::getFont (10.0f, false));

    for (int i = 0; i < items.size(); ++i)
    {
        const bool selected = i == selectedIndex;
        const bool pressed = i == pressedIndex;
        const bool hovered = i == hoveredIndex;
        juce::Colour text = palette[P::textDisabled];

        if (enabled)
        {
            // Selected wins over pressed, and pressed over hovered. No fill means the background
            // shows through. A disabled selector skips all of this, so its selected cell looks
            // like the others.
            std::optional<juce::Colour> fill;
            if (selected)
            {
                fill = palette[P::accent].withAlpha ((juce::uint8) (pressed ? 0x47 : 0x33));
                text = pressed ? palette[P::text].withAlpha ((juce::uint8) 0xfa)
                               : palette[P::accentText].withAlpha ((juce::uint8) 0xfa);
            }
            else if (pressed)
            {
                fill = palette[P::hover].withAlpha ((juce::uint8) 0xff);
                text = palette[P::text].withAlpha ((juce::uint8) 0xfa);
            }
            else if (hovered)
            {
                fill = palette[P::hover].withAlpha ((juce::uint8) 0xa6);
                text = palette[P::text].withAlpha ((juce::uint8) 0xf2);
            }
            else
            {
                text = palette[P::text].withAlpha ((juce::uint8) 0xe6);
            }

            if (fill.has_value())
            {
                g.setColour (*fill);
                g.fillRect (getCellBounds (i));
            }
        }

        g.setColour (text);
        g.drawFittedText (items[i], getCellBounds (i).toNearestInt(), juce::Justification::centred, 1, 0.85f);
    }

    const float innerWidth = (float) juce::jmax (getWidth() - 2, 0);
    const float innerHeight = (float) juce::jmax (getHeight() - 2, 0);
    const auto border = palette[P::border];
    const auto disabledBorder = border.withAlpha ((juce::uint8) 0x8c);

    if (innerWidth > 0.0f && innerHeight > 0.0f && ! items.isEmpty())
    {
        const int n = juce::jlimit (1, items.size(), columns);
        const int rows = (items.size() + n - 1) / n;
        // Inner lines use 55% of the border's own alpha, so 200 becomes 110 and the grid looks
        // fainter than the outline.
        g.setColour (enabled ? border.withAlpha ((juce::uint8) juce::roundToInt (border.getAlpha() * 0.55f))
                             : disabledBorder);
        // Starts at 1 because the outer edges belong to the outline: four columns give three
        // upright lines, and a single row gives no level line.
        for (int j = 1; j < rows; ++j)
            g.fillRect (1.0f, 1.0f + (float) j * innerHeight / (float) rows, innerWidth, 1.0f);
        for (int k = 1; k < n; ++k)
            g.fillRect (1.0f + (float) k * innerWidth / (float) n, 1.0f, 1.0f, innerHeight);
    }

    g.setColour (enabled ? border : disabledBorder);
    g.drawRect (getLocalBounds().toFloat(), 1.0f);
}
