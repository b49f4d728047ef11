/*
 * Draws one numbered step and turns its flags into colours, a tooltip and a cursor. The body,
 * outline, number, dot and caption are all placed from getSquare, so they scale together and a
 * change there moves them all. The setters repaint only on a real change, so the owner can call
 * them repeatedly, whereas writing pulse repaints nothing by itself. Mouse events are handed to
 * the parent in its own coordinates, and the enabled state decides which of them get through.
 */
#include "UI/Chain/StepButton.h"

#include "UI/Theme/PaletteColour.h"
#include "UI/Theme/ThemeFonts.h"

namespace
{
    using Role = Theme::Palette::Role;

    juce::Colour withAlphaByte (juce::Colour colour, int alpha)
    {
        // The clamp must come before the cast, which would wrap 300 round to 44.
        return colour.withAlpha ((juce::uint8) juce::jlimit (0, 255, alpha));
    }
}

StepButton::StepButton (int stepNumber) : number (stepNumber)
{
}

//==============================================================================
juce::Rectangle<int> StepButton::getSquare() const
{
    const auto w = getWidth();
    const auto h = getHeight();
    // Sixteen pixels of height are kept back for the caption. At 60 by 80, innerHeight is 64, side
    // is the smaller of 56 and 44, and the square starts at x = 8, y = 12. The lower limits of 1
    // keep a very small button from getting a negative side.
    const auto innerHeight = juce::jmax (h - 16, 1);
    const auto side = juce::jmin (juce::jmax (innerHeight - 8, 1), juce::jmax (w - 16, 1));
    return { w / 2 - side / 2, (innerHeight - side) / 2 + 2, side, side };
}

juce::Rectangle<int> StepButton::getCaptionArea() const
{
    const auto square = getSquare();
    // For the 44-pixel square at y = 12 the caption starts at 60 and gets the last 20 pixels of an
    // 80-pixel button.
    const auto top = square.getBottom() + 4;
    return { 0, top, getWidth(), juce::jmax (getHeight() - top, 1) };
}

juce::Point<float> StepButton::getDotCentre() const
{
    const auto square = getSquare();
    const auto side = (float) square.getWidth();
    // Puts the dot below the number but inside the square: with side 44 at y = 12, the centre is
    // at 34 + 12.87 + 2 = 48.87, and the square ends at 56.
    return { (float) square.getX() + side * 0.5f, (float) square.getY() + side * 0.5f + side * 0.2925f + 2.0f };
}

juce::Rectangle<float> StepButton::getInnerSquare() const
{
    const auto square = getSquare();
    return { (float) square.getX() + 1.0f, (float) square.getY() + 1.0f,
             (float) juce::jmax (square.getWidth() - 2, 0), (float) juce::jmax (square.getHeight() - 2, 0) };
}

float StepButton::getDotDiameter() const
{
    if (! isEnabled())
        return 0.0f;
    // Gives 4 normally, 4.5 for a drop target and 5.25 for one with group hover. Group hover alone
    // changes nothing.
    const auto extra = dropTarget ? (groupHover ? 1.25f : 0.5f) : 0.0f;
    return 4.0f + extra;
}

//==============================================================================
void StepButton::setFlag (bool& flag, bool on)
{
    // The flag is a reference to one of the members, so this one test saves every flag setter a
    // needless repaint.
    if (flag == on)
        return;
    flag = on;
    repaint();
}

void StepButton::setPlaying (bool on) { setFlag (playing, on); }
void StepButton::setSelected (bool on) { setFlag (selected, on); }
void StepButton::setHasPattern (bool on) { setFlag (hasPattern, on); }
void StepButton::setLocked (bool on) { setFlag (locked, on); }
void StepButton::setGroupHover (bool on) { setFlag (groupHover, on); }
void StepButton::setDropTarget (bool on) { setFlag (dropTarget, on); }

void StepButton::setStepEnabled (bool on)
{
    if (on == isEnabled())
        return;
    setEnabled (on);
    repaint();
}

void StepButton::setCaption (const juce::String& name)
{
    // An empty name becomes "Full", which is also the starting caption, so clearing an unnamed
    // step returns early.
    const auto shown = name.isEmpty() ? juce::String ("Full") : name;
    if (shown == caption)
        return;
    caption = shown;
    repaint();
}

//==============================================================================
juce::String StepButton::getTooltip()
{
    const auto prefix = "Step " + juce::String (number);
    // Tested before the enabled state, because a disabled step still takes right-clicks and the
    // user needs to be told how to unlock it.
    if (locked)
        return prefix + " locked. Right-click to unlock.";
    if (! isEnabled())
        return prefix + ": " + caption;
    return prefix + ": " + caption + ". Click to select. Drag to connect steps. Right-click to lock.";
}

juce::MouseCursor StepButton::getMouseCursor()
{
    // The condition groups as (disabled or locked), so a locked step shows the normal cursor even
    // while enabled.
    return ! isEnabled() || locked ? juce::MouseCursor::NormalCursor : juce::MouseCursor::PointingHandCursor;
}

void StepButton::mouseDown (const juce::MouseEvent& event)
{
    // A disabled step still takes right-clicks, so it can be locked while the sequencer is off.
    if (auto* parent = getParentComponent())
        if (isEnabled() || event.mods.isRightButtonDown())
            parent->mouseDown (event.getEventRelativeTo (parent));
}

void StepButton::mouseDrag (const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        if (isEnabled())
            parent->mouseDrag (event.getEventRelativeTo (parent));
}

void StepButton::mouseUp (const juce::MouseEvent& event)
{
    // A disabled step passes on a right press but no drag or release, so the parent has to finish
    // that action on the press.
    if (auto* parent = getParentComponent())
        if (isEnabled())
            parent->mouseUp (event.getEventRelativeTo (parent));
}

void StepButton::getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const
{
    rects.add (getSquare());
    rects.add (getCaptionArea());
}

//==============================================================================
void StepButton::paint (juce::Graphics& g)
{
    // The order is the stacking order: the body fill goes down first, and the dot is drawn over
    // the number.
    paintBody (g);
    paintOutline (g);
    paintNumber (g);
    paintStepDot (g);
    paintCaption (g);
}

void StepButton::paintBody (juce::Graphics& g) const
{
    const auto inner = getInnerSquare();

    if (! isEnabled())
    {
        g.setColour (paletteColour (Role::surfaceSunken, 0x8c));
    }
    else if (playing)
    {
        g.setColour (paletteColour (Role::accent));
    }
    else if (selected)
    {
        // The accent at alpha 0x38 is mostly transparent, so the sunken colour goes under it
        // first. Without that base the parent's background would tint the selection.
        g.setColour (paletteColour (Role::surfaceSunken));
        g.fillRoundedRectangle (getSquare().toFloat(), 6.0f);
        g.setColour (paletteColour (Role::accent, 0x38));
    }
    else
    {
        g.setColour (paletteColour (Role::surfaceSunken));
    }

    g.fillRoundedRectangle (inner, 5.0f);
}

void StepButton::paintOutline (juce::Graphics& g) const
{
    juce::Path ring;
    ring.addRoundedRectangle (getSquare().toFloat(), 6.0f);
    ring.addRoundedRectangle (getInnerSquare(), 5.0f);
    // The even-odd rule leaves the inner square hollow. With non-zero winding both shapes would
    // fill, and the outline would cover the body painted before it.
    ring.setUsingNonZeroWinding (false);

    g.setColour (isEnabled() ? paletteColour (Role::border) : paletteColour (Role::border, 0x85));
    g.fillPath (ring);
}

void StepButton::paintNumber (juce::Graphics& g) const
{
    const auto square = getSquare();
    const auto side = (float) square.getWidth();

    if (playing)
        g.setColour (juce::Colour (0xff070707));
    else if (! isEnabled())
        g.setColour (paletteColour (Role::textFaint));
    else
        g.setColour (paletteColour (Role::textBright, 0xd6));

    // The number scales with the square: side 44 gives a height of 19.8, or 20.68 while playing.
    g.setFont (Theme::getFont (side * (playing ? 0.47f : 0.45f), true));
    g.drawText (juce::String (number), square.toFloat(), juce::Justification::centred, true);
}

void StepButton::paintStepDot (juce::Graphics& g) const
{
    if (! isEnabled())
        return;

    const auto centre = getDotCentre();
    const auto diameter = getDotDiameter();
    const bool glow = dropTarget && groupHover;

    if (glow)
    {
        g.setColour (juce::Colour (0x385cdcff));
        // The halo is three pixels wider than the dot: 5.25 becomes 8.25. It is drawn first so the
        // dot stays on top.
        const auto glowDiameter = diameter + 3.0f;
        g.fillEllipse (juce::Rectangle<float> (glowDiameter, glowDiameter).withCentre (centre));
    }

    juce::Colour colour;
    if (playing)
        colour = juce::Colour (0xffffffff);
    else if (dropTarget || selected)
        colour = juce::Colour (glow ? 0xffa7ecffu : 0xff5cdcffu);
    else
        colour = paletteColour (Role::textMuted);

    // The pulse moves the alpha between 40% and 100% and never hides the dot: an opaque colour
    // gets 102 at pulse 0 and 255 at pulse 1. It applies to the white playing dot too.
    if (dropTarget)
        colour = withAlphaByte (colour, juce::roundToInt ((pulse * 0.6f + 0.4f) * (float) colour.getAlpha()));

    g.setColour (colour);
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
}

void StepButton::paintCaption (juce::Graphics& g) const
{
    if (! isEnabled())
        g.setColour (paletteColour (Role::textDisabled));
    else if (selected || hasPattern)
        g.setColour (paletteColour (Role::text));
    else
        g.setColour (paletteColour (Role::text, 0xb2));

    g.setFont (Theme::getFont (10.0f, false));
    // A long caption stays on one line and may be squeezed to 70% of its width before it is cut
    // short.
    g.drawFittedText (caption, getCaptionArea(), juce::Justification::centred, 1, 0.7f);
}
