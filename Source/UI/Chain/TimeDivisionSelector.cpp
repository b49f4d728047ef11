/*
 * Shows a row of equal text segments and reports a click on one that is not selected through
 * onChange. The mouse handlers keep the hovered and pressed segments, with -1 for none, and paint
 * reads them together with the selection. A click does not move the selection: the owner answers
 * with setSelectedIndex, which does not call onChange. Disabling or hiding the control drops a
 * half-finished press.
 */
#include "UI/Chain/TimeDivisionSelector.h"

#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
    using Role = Theme::Palette::Role;

    juce::Colour role (Role r) { return Theme::getPalette()[r]; }
    juce::Colour role (Role r, juce::uint8 alpha) { return role (r).withAlpha (alpha); }
}

TimeDivisionSelector::TimeDivisionSelector() = default;

void TimeDivisionSelector::setItems (const juce::StringArray& newItems)
{
    // An empty list turns into a single "-" segment, so the limit in the next step is never below
    // 0. Going from six items to three moves selection 5 to 2, and onChange is not called.
    items = newItems.isEmpty() ? juce::StringArray ("-") : newItems;
    selectedIndex = juce::jlimit (0, items.size() - 1, selectedIndex);
    hoverIndex = -1;
    pressedIndex = -1;
    repaint();
}

void TimeDivisionSelector::setSelectedIndex (int index)
{
    // The inner jmax keeps the range valid while there are no items yet. A negative index becomes
    // 0, so the selection cannot be cleared from here.
    const auto clamped = juce::jlimit (0, juce::jmax (items.size() - 1, 0), index);
    if (clamped == selectedIndex)
        return;
    selectedIndex = clamped;
    repaint();
}

int TimeDivisionSelector::indexAt (float x, float y) const
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    const auto count = items.size();
    if (w <= 0.0f || h <= 0.0f || count == 0)
        return -1;
    if (x < 1.0f || x >= w + 1.0f || y < 1.0f || y >= h + 1.0f)
        return -1;
    // At width 202, w is 200 and four segments are 50 wide each, so x = 120 gives 119 / 50 = 2.38,
    // segment 2. The clamp catches float rounding at the right edge.
    return juce::jlimit (0, count - 1, (int) ((x - 1.0f) / (w / (float) count)));
}

juce::Range<float> TimeDivisionSelector::segmentSpan (int index) const
{
    // Drawn segments are inset by two pixels to stay inside the outline, while indexAt insets by
    // one. At width 202 with four items, segment 1 is drawn from 51.5 to 101 but is hit from 51 to
    // 101.
    const auto innerWidth = (float) juce::jmax (getWidth() - 4, 0);
    const auto count = juce::jmax (items.size(), 1);
    const auto segmentWidth = innerWidth / (float) count;
    const auto x0 = (float) index * segmentWidth + 2.0f;
    // The last segment ends on the inner edge itself, so rounding in the product cannot leave a
    // sliver there.
    const auto x1 = (index == count - 1 ? innerWidth : (float) (index + 1) * segmentWidth) + 2.0f;
    return { x0, x1 };
}

void TimeDivisionSelector::clearHoverAndPress()
{
    if (hoverIndex < 0 && pressedIndex < 0)
        return;
    hoverIndex = -1;
    pressedIndex = -1;
    repaint();
}

//==============================================================================
void TimeDivisionSelector::mouseMove (const juce::MouseEvent& event)
{
    if (! isEnabled())
        return;
    const auto index = indexAt (event.position.x, event.position.y);
    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void TimeDivisionSelector::mouseExit (const juce::MouseEvent&)
{
    clearHoverAndPress();
}

void TimeDivisionSelector::mouseDown (const juce::MouseEvent& event)
{
    // Only a left press can start a click; pressing another button drops a press already under
    // way.
    if (isEnabled() && ! items.isEmpty() && event.mods.isLeftButtonDown())
    {
        pressedIndex = hoverIndex = indexAt (event.position.x, event.position.y);
        repaint();
        return;
    }
    pressedIndex = -1;
}

void TimeDivisionSelector::mouseDrag (const juce::MouseEvent& event)
{
    if (! isEnabled() || ! event.mods.isLeftButtonDown())
        return;
    // Only the hover follows a drag. pressedIndex stays, so the pointer can leave the pressed
    // segment, come back and still complete the click.
    const auto index = indexAt (event.position.x, event.position.y);
    if (index != hoverIndex)
    {
        hoverIndex = index;
        repaint();
    }
}

void TimeDivisionSelector::mouseUp (const juce::MouseEvent& event)
{
    // A release after the control was disabled clears the state without reporting a click.
    if (! isEnabled() || items.isEmpty())
    {
        hoverIndex = -1;
        pressedIndex = -1;
        repaint();
        return;
    }

    const auto released = indexAt (event.position.x, event.position.y);
    const bool counts = pressedIndex >= 0 && released == pressedIndex;
    // The press is cleared before onChange runs, so a callback that calls setItems or
    // setSelectedIndex meets no stale press.
    pressedIndex = -1;
    hoverIndex = released;
    repaint();

    if (counts && released != selectedIndex && onChange)
        onChange (released);
}

void TimeDivisionSelector::visibilityChanged()
{
    // isShowing also looks at the parents, so a control made visible inside a hidden parent is
    // cleared as well.
    if (! isShowing())
        clearHoverAndPress();
}

void TimeDivisionSelector::enablementChanged()
{
    if (! isEnabled())
        clearHoverAndPress();
}

//==============================================================================
void TimeDivisionSelector::paint (juce::Graphics& g)
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);
    const auto count = items.size();
    if (w <= 0.0f || h <= 0.0f || count == 0)
        return;

    const bool enabled = isEnabled();
    const auto outline = enabled ? role (Role::border) : role (Role::border, 0x8c);
    // Matches the inner width in segmentSpan: one pixel of margin and one of outline on each side,
    // so the contents start at 2.
    const auto innerWidth = juce::jmax (w - 2.0f, 0.0f);
    const auto innerHeight = juce::jmax (h - 2.0f, 0.0f);

    if (innerWidth > 0.0f && innerHeight > 0.0f)
    {
        const auto segmentWidth = innerWidth / (float) count;

        for (int i = 0; i < count; ++i)
        {
            const auto span = segmentSpan (i);
            const bool isSelected = i == selectedIndex;
            const bool isPressed = i == pressedIndex;
            const bool isHovered = i == hoverIndex;

            // A disabled control gets no fills, so its selected segment looks like the rest.
            if (enabled)
            {
                const juce::Rectangle<float> cell (span.getStart(), 2.0f, span.getLength(), innerHeight);
                // The accent's alpha is 51 at rest and 71 while pressed.
                if (isSelected)
                    g.setColour (role (Role::accent, (juce::uint8) juce::roundToInt ((isPressed ? 0.28f : 0.2f) * 255.0f)));
                else if (isPressed)
                    g.setColour (role (Role::hover));
                else if (isHovered)
                    g.setColour (role (Role::hover, 0xa6));

                if (isSelected || isPressed || isHovered)
                    g.fillRect (cell);
            }

            // Pressed comes before selected here, the reverse of the fill order: pressing the
            // selected segment keeps the accent fill but switches to the plain text colour.
            if (! enabled)
                g.setColour (role (Role::textDisabled));
            else if (isPressed)
                g.setColour (role (Role::text, 0xfa));
            else if (isSelected)
                g.setColour (role (Role::accentText, 0xfa));
            else if (isHovered)
                g.setColour (role (Role::text, 0xf2));
            else
                g.setColour (role (Role::text, 0xe6));

            g.setFont (Theme::getFont (10.0f, false));
            g.drawFittedText (items[i],
                              { juce::roundToInt (span.getStart()), 2, juce::roundToInt (span.getLength()), juce::roundToInt (innerHeight) },
                              juce::Justification::centred, 1, 0.8f);
        }

        // The separators come after the fills, so a highlighted segment does not cover them.
        g.setColour (outline);
        for (int j = 1; j < count; ++j)
        {
            // Rounded to a whole pixel to keep the line sharp: a boundary at 51.5 is drawn at 52.
            const auto x = (float) juce::roundToInt ((float) j * segmentWidth + 2.0f);
            g.drawLine (x, 2.0f, x, innerHeight + 2.0f, 1.0f);
        }
    }

    g.setColour (outline);
    g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, w, h), 1.0f);
}
