/*
 * A two-segment On/Off switch that reports changes through a callback. Mouse clicks and keys both
 * end in choose, which stores the value and calls back only on a real change. The segments are
 * placed in resized, and hit testing, painting and the debug rectangles all read those same
 * rectangles.
 */
#include "UI/Layout/TooltipSettingControl.h"

#include "UI/Theme/FocusOutline.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

TooltipSettingControl::TooltipSettingControl (bool initialValue, std::function<void (bool)> onChangeCallback)
    : onChange (std::move (onChangeCallback)),
      value (initialValue),
      font (Theme::getFont (12.0f, false))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (false);
}

// Gives 0 for On, 1 for Off and -1 for the gap or anywhere else.
int TooltipSettingControl::segmentAt (juce::Point<int> position) const
{
    if (onSegment.contains (position))
        return 0;
    if (offSegment.contains (position))
        return 1;
    return -1;
}

void TooltipSettingControl::mouseDown (const juce::MouseEvent& e)
{
    pressedSegment = e.mods.isLeftButtonDown() ? segmentAt (e.getPosition()) : -1;
}

void TooltipSettingControl::mouseUp (const juce::MouseEvent& e)
{
    const auto pressed = std::exchange (pressedSegment, -1);

    // Press and release must fall on the same segment, so dragging off cancels. Without the >= 0
    // test, a press and release both outside would match as -1 and choose Off.
    if (pressed >= 0 && segmentAt (e.getPosition()) == pressed)
        choose (pressed == 0);

    repaint();
}

bool TooltipSettingControl::keyPressed (const juce::KeyPress& key)
{
    // Keys with a modifier are left unhandled, so shortcuts can go on to other components.
    if (key.getModifiers().isAnyModifierKeyDown())
        return false;

    if (key.isKeyCode (juce::KeyPress::leftKey))
        choose (true);
    else if (key.isKeyCode (juce::KeyPress::rightKey))
        choose (false);
    else if (key.isKeyCode (juce::KeyPress::spaceKey))
        choose (! value);
    else
        return false;

    repaint();
    return true;
}

void TooltipSettingControl::focusGained (FocusChangeType)
{
    repaint();
}

void TooltipSettingControl::focusLost (FocusChangeType)
{
    repaint();
}

void TooltipSettingControl::choose (bool newValue)
{
    if (newValue == value)
        return;
    // The value is stored before the callback runs; the control must outlive that callback, as
    // both callers repaint afterwards.
    value = newValue;
    if (onChange)
        onChange (value);
}

void TooltipSettingControl::paint (juce::Graphics& g)
{
    const auto& palette = Theme::getPalette();

    const auto drawSegmentCell = [&] (juce::Rectangle<int> area, const juce::String& caption, bool selected)
    {
        if (area.isEmpty())
            return;

        g.setColour (selected ? palette[Theme::Palette::accent].withAlpha ((juce::uint8) 0x24) : palette[Theme::Palette::field]);
        g.fillRect (area);
        g.setColour (selected ? palette[Theme::Palette::accent] : palette[Theme::Palette::border]);
        g.drawRect (area, 1);
        g.setColour (selected ? palette[Theme::Palette::accentText] : palette[Theme::Palette::text]);
        g.setFont (font);
        g.drawFittedText (caption, area, juce::Justification::centred, 1, 0.9f);
    };

    drawSegmentCell (onSegment, "On", value);
    drawSegmentCell (offSegment, "Off", ! value);

    // The outline sits on the selected segment, since the arrow keys move the value itself and not
    // a separate focus.
    if (hasKeyboardFocus (false))
        FocusOutline::draw (g, value ? onSegment : offSegment);
}

void TooltipSettingControl::resized()
{
    // Centres the segments vertically, or pins them to the top when the control is shorter than
    // they are.
    const auto y = juce::jmax (0, (getHeight() - segmentHeight) / 2);
    onSegment = { 0, y, segmentWidth, segmentHeight };
    offSegment = { segmentWidth + segmentGap, y, segmentWidth, segmentHeight };
}

void TooltipSettingControl::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    for (const auto& segment : { onSegment, offSegment })
        if (! segment.isEmpty())
            rects.add (segment);
}
