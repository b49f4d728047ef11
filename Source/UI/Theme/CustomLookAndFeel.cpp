/*
 * Draws the editor's widgets as flat rectangles, lines and arcs in the theme's colours. applyTheme
 * copies the palette into the shared Theme::Colours variables and into this object's JUCE colour
 * ids. Apart from the scrollbar, which reads the palette directly, the drawing code takes its
 * theme colours from those variables or from the button role lookup, so a palette change reaches
 * the variables once applyTheme has run again. For a text button JUCE calls drawButtonBackground
 * and then drawButtonText, and both ask coloursOf with the same role and state.
 */
#include "UI/Theme/CustomLookAndFeel.h"

#include "UI/Theme/FocusOutline.h"
#include "UI/Theme/ThemeColours.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
namespace C = Theme::Colours;

// Replaces the alpha rather than multiplying it. The juce::uint8 parameter also selects the 0 to
// 255 overload of withAlpha; a bare integer literal would be ambiguous with the float one.
juce::Colour at (juce::Colour colour, juce::uint8 alpha)
{
    return colour.withAlpha (alpha);
}

// A toggle state set by code on a button that does not toggle on clicks is ignored here.
bool isToggled (const juce::Button& button)
{
    return button.getClickingTogglesState() && button.getToggleState();
}

ButtonColours coloursOf (const juce::Button& button, bool highlighted, bool down)
{
    return getButtonColours (getButtonRole (button), button.isEnabled(), highlighted, down, isToggled (button));
}

void drawSquareOutline (juce::Graphics& g, float x, float y, float w, float h)
{
    g.drawRect (juce::Rectangle<float> (x, y, w, h), 1.0f);
}
}

CustomLookAndFeel::CustomLookAndFeel()
{
    applyTheme();
}

// Can run repeatedly: it overwrites both sets of colours. It asks for no repaint itself.
void CustomLookAndFeel::applyTheme()
{
    Theme::Manager::getInstance();
    const auto& p = Theme::getPalette();
    using P = Theme::Palette;

    // Shared by the whole process, so free functions without a look-and-feel object, such as
    // drawSegment, see the new colours too.
    C::background = p[P::background];
    C::surface = p[P::surface];
    C::surfaceRaised = p[P::surfaceRaised];
    C::field = p[P::field];
    C::border = p[P::border];
    C::borderFocused = p[P::borderFocused];
    C::text = p[P::text];
    C::textSecondary = p[P::textSecondary];
    C::textTertiary = p[P::textTertiary];
    C::textDisabled = p[P::textDisabled];
    C::accent = p[P::accent];
    C::accentText = p[P::accentText];
    C::hover = p[P::hover];
    C::selection = p[P::selection];
    C::scrim = p[P::scrim];
    C::tooltipBackground = p[P::tooltipBackground];
    C::tooltipBorder = p[P::tooltipBorder];
    C::textEmphasis = p[P::textEmphasis];
    C::accentAlt = p[P::accentAlt];
    C::error = p[P::error];

    const auto dimText = at (p[P::text], 0xe6);
    // For components that look colours up by id, stock JUCE ones included. The overrides below do
    // not read these ids, so a colour changed here may need the same change there.
    setColour (juce::ResizableWindow::backgroundColourId, p[P::background]);
    setColour (juce::ComboBox::backgroundColourId, p[P::field]);
    setColour (juce::ComboBox::outlineColourId, p[P::border]);
    setColour (juce::ComboBox::textColourId, dimText);
    setColour (juce::ComboBox::arrowColourId, p[P::text]);
    setColour (juce::PopupMenu::backgroundColourId, p[P::surfaceRaised]);
    setColour (juce::PopupMenu::textColourId, p[P::text]);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, p[P::hover]);
    setColour (juce::PopupMenu::highlightedTextColourId, p[P::accentText]);
    setColour (juce::Label::textColourId, p[P::text]);
    setColour (juce::TextEditor::backgroundColourId, p[P::field]);
    setColour (juce::TextEditor::textColourId, p[P::text]);
    setColour (juce::TextEditor::outlineColourId, p[P::border]);
    setColour (juce::TextEditor::focusedOutlineColourId, p[P::borderFocused]);
    setColour (juce::TextButton::textColourOffId, dimText);
    setColour (juce::TextButton::textColourOnId, dimText);
}

void CustomLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar&, int x, int y, int width, int height,
                                       bool isScrollbarVertical, int thumbStartPosition, int thumbSize,
                                       bool isMouseOver, bool isMouseDown)
{
    const auto& p = Theme::getPalette();
    using P = Theme::Palette;

    g.setColour (juce::Colour (0x8c0b0b0b));
    g.fillRect (x, y, width, height);

    const auto trackLength = isScrollbarVertical ? height : width;
    // A thumb as long as the track means there is nothing to scroll, and a size of 0 cannot be
    // shown; the bare track stays.
    if (thumbSize <= 0 || thumbSize >= trackLength)
        return;

    if (isMouseDown)
        g.setColour (at (p[P::borderFocused], 0x99));
    else if (isMouseOver)
        g.setColour (at (p[P::borderFocused], 0x80));
    else
        g.setColour (at (p[P::border], 0x66));

    if (isScrollbarVertical)
        g.fillRect (x, thumbStartPosition, width, thumbSize);
    else
        g.fillRect (thumbStartPosition, y, thumbSize, height);
}

void CustomLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // Comes before the chromeless exit, so a button without fill and border still shows its focus
    // outline.
    if (FocusOutline::isShownOn (button))
        FocusOutline::draw (g, button.getLocalBounds());

    if (ButtonProperties::read (button).chromeless)
        return;

    // Leaves one pixel free on each side: a button 100 wide gets a body from 1 to 99. The clamp
    // avoids a negative size below 2 pixels.
    const auto w = (float) juce::jmax (button.getWidth() - 2, 0);
    const auto h = (float) juce::jmax (button.getHeight() - 2, 0);
    const auto state = coloursOf (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (state.fill.getAlpha() > 0)
    {
        g.setColour (state.fill);
        g.fillRect (1.0f, 1.0f, w, h);
    }

    g.setColour (state.border);
    drawSquareOutline (g, 1.0f, 1.0f, w, h);
}

void CustomLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto text = button.getButtonText();
    const auto props = ButtonProperties::read (button);
    if (text.isEmpty() && props.icon.isEmpty())
        return;

    const auto enabled = button.isEnabled();
    auto textColour = coloursOf (button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown).text;
    // Chromeless buttons have no background to show their state, so the text alpha does it: 0xb8
    // (72 per cent) at rest, 0xd6 (84) under the mouse, 0xf2 (95) when pressed.
    if (props.chromeless)
    {
        if (! enabled)
            textColour = C::textDisabled;
        else
            textColour = at (C::text, shouldDrawButtonAsDown ? 0xf2 : shouldDrawButtonAsHighlighted ? 0xd6 : 0xb8);
    }
    // An icon colour set on the button wins, even when the button is disabled.
    const auto iconColour = props.iconColour.value_or (enabled ? textColour : C::textDisabled);

    const auto font = Theme::getFont (13.0f, false);
    g.setFont (font);
    g.setColour (textColour);

    // Layout inside a 4-pixel inset.
    const auto w = (float) juce::jmax (button.getWidth() - 8, 0);
    const auto h = (float) juce::jmax (button.getHeight() - 8, 0);
    const auto size = props.iconSize;

    // Passes on drawIcon's result so that the caller can fall back to the text. A button of 30 by
    // 24 has w 22 and h 16, so a side of 16 lands at x (22 - 16) / 2 + 4 = 7 and y 4.
    const auto drawCentredIcon = [&] (float side) {
        return drawIcon (g, props.icon, { (w - side) / 2.0f + 4.0f, (h - side) / 2.0f + 4.0f, side, side },
                         iconColour);
    };

    const auto drawWholeText = [&] {
        if (text.isNotEmpty())
            g.drawText (text, 0, 0, button.getWidth(), button.getHeight(), juce::Justification::centred, true);
    };

    if (props.iconOnly || text.isEmpty())
    {
        // The icon shrinks to the smaller inner dimension, counted as at least 2 so that a tiny
        // button does not bring it down to 0.
        if (! drawCentredIcon (juce::jmin (size, juce::jmax (juce::jmin (w, h), 2.0f))))
            drawWholeText();
        return;
    }

    const auto side = juce::jmin (size, juce::jmax (h, 2.0f));
    const auto gap = props.iconSpacing;

    // Too narrow for icon and gap: the icon alone, the text left out.
    if (side + gap >= w)
    {
        if (! drawCentredIcon (juce::jmax (juce::jmin (w, h, size), 2.0f)))
            drawWholeText();
        return;
    }

    // Centres icon, gap and text as one group. With a button 100 wide, side 16, gap 6 and text 40:
    // w is 92, room 70 and start 46 + 4 - 31 = 19. Icon first, the text runs from 41 to 81,
    // leaving 19 on both sides; text first, the icon starts at 19 + 40 + 6 = 65.
    const auto room = juce::jmax (w - side - gap, 8.0f);
    const auto textWidth = juce::jmin (font.getStringWidthFloat (text), room);
    const auto start = w / 2.0f + 4.0f - (textWidth + side + gap) / 2.0f;
    const auto iconX = props.iconBeforeText ? start : start + textWidth + gap;
    const auto textX = props.iconBeforeText ? start + side + gap : start;
    const juce::Rectangle<float> iconArea (iconX, h / 2.0f + 4.0f - side / 2.0f, side, side);

    if (! drawIcon (g, props.icon, iconArea, iconColour))
    {
        drawWholeText();
        return;
    }

    // Set again because drawIcon was given the same graphics context and a colour of its own.
    g.setColour (textColour);
    // The box spans the whole room, not the measured width, so rounding does not cut a text that
    // fits. A longer one is squeezed to no less than 90 per cent, then shortened.
    g.drawFittedText (text, juce::roundToInt (textX), 4, juce::roundToInt (room), juce::roundToInt (h),
                      juce::Justification::centredLeft, 1, 0.9f);
}

void CustomLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (C::surface);
    g.setColour (C::border);
    g.drawRect (0, 0, width, height, 1);
}

// Ticks, submenu arrows, shortcut texts, item icons and custom item colours are not drawn; their
// parameters are left unnamed.
void CustomLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                           bool isActive, bool isHighlighted, bool, bool, const juce::String& text,
                                           const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        // Centres the line: a height of 9 gives row 4.5 - 0.5 = 4. The limits keep it inside a
        // very low row.
        const auto top = juce::jlimit (0, juce::jmax (area.getHeight() - 1, 0),
                                       juce::roundToInt (area.getHeight() / 2.0f - 0.5f));
        g.setColour (C::border);
        g.fillRect (area.getX() + 4, area.getY() + top, juce::jmax (area.getWidth() - 8, 0), 1);
        return;
    }

    // Inactive items drop to 30 per cent alpha and get no highlight bar under the mouse.
    auto textColour = isActive ? C::text : at (C::text, 0x4c);
    if (isHighlighted && isActive)
    {
        g.setColour (C::border);
        g.fillRect (area.getX() + 1, area.getY(), juce::jmax (area.getWidth() - 2, 0), area.getHeight());
        textColour = C::accentText;
    }

    g.setColour (textColour);
    g.setFont (Theme::getFont (14.0f, false));
    g.drawText (text, area.getX() + 9, area.getY(), juce::jmax (area.getWidth() - 18, 0), area.getHeight(),
                juce::Justification::centredLeft, true);
}

void CustomLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int buttonX, int buttonY,
                                      int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto enabled = box.isEnabled();

    // No fill: the parent shows through.
    g.setColour (enabled ? C::border : C::border.darker (0.3f));
    drawSquareOutline (g, 1.0f, 1.0f, (float) juce::jmax (width - 2, 0), (float) juce::jmax (height - 2, 0));

    const auto bx = (float) buttonX, by = (float) buttonY, bw = (float) buttonW, bh = (float) buttonH;
    // An open chevron whose width follows the button area while its height stays 5: an area of 20
    // by 20 at the origin gives (6, 8), (10, 13) and (14, 8).
    juce::Path arrow;
    arrow.startNewSubPath (bx + 0.3f * bw, by + bh / 2.0f - 2.0f);
    arrow.lineTo (bx + bw / 2.0f, by + bh / 2.0f + 3.0f);
    arrow.lineTo (bx + 0.7f * bw, by + bh / 2.0f - 2.0f);

    g.setColour (enabled ? at (C::text, 0xbf) : C::textDisabled);
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font CustomLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return Theme::getFont (13.0f, false);
}

void CustomLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float minSliderPos, float maxSliderPos,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    // Bar, two-value and three-value styles go to the base class: the drawing below has one thumb
    // and ignores the minimum and maximum positions.
    if (style != juce::Slider::LinearHorizontal && style != juce::Slider::LinearVertical)
    {
        juce::LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos,
                                                style, slider);
        return;
    }

    // The inset of 4 equals the thumb's radius, so a thumb at either end of the track does not
    // cross the edge of the area.
    const auto left = (float) x + 4.0f;
    const auto top = (float) y + 4.0f;
    const auto w = (float) juce::jmax (width - 8, 0);
    const auto h = (float) juce::jmax (height - 8, 0);

    const auto enabled = slider.isEnabled();
    const auto track = at (C::border, enabled ? 0x99 : 0x4c);
    const auto fill = enabled ? at (C::accent, 0xcc) : C::textDisabled;
    const auto thumb = enabled ? C::accent : C::textDisabled;

    juce::Line<float> trackLine, fillLine;
    juce::Point<float> thumbCentre;
    if (style == juce::Slider::LinearHorizontal)
    {
        const auto cy = top + h / 2.0f;
        // sliderPos is a pixel coordinate and may lie outside the inset track: with x 0 and width
        // 100 the track runs from 4 to 96, so a position of 2 is drawn at 4.
        const auto pos = juce::jlimit (left, left + w, sliderPos);
        trackLine = { left, cy, left + w, cy };
        fillLine = { left, cy, pos, cy };
        thumbCentre = { pos, cy };
    }
    else
    {
        const auto cx = left + w / 2.0f;
        const auto pos = juce::jlimit (top, top + h, sliderPos);
        // y grows downwards, so track and fill start at the bottom and rise.
        trackLine = { cx, top + h, cx, top };
        fillLine = { cx, top + h, cx, pos };
        thumbCentre = { cx, pos };
    }

    g.setColour (track);
    g.drawLine (trackLine, 2.0f);
    g.setColour (fill);
    g.drawLine (fillLine, 2.0f);
    g.setColour (thumb);
    g.fillEllipse (thumbCentre.x - 4.0f, thumbCentre.y - 4.0f, 8.0f, 8.0f);
}

void CustomLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float sliderPosProportional, float rotaryStartAngle,
                                          float rotaryEndAngle, juce::Slider& slider)
{
    const auto w = (float) juce::jmax (width - 8, 0);
    // The extra 4 moves the centre down by 2: 60 by 60 at the origin gives w 52, h 56, centre (30,
    // 32) and radius 52 / 2 - 1 = 25. The 1 taken off leaves room for the outer half of the
    // 2-pixel stroke.
    const auto h = (float) juce::jmax (height - 8, 0) + 4.0f;
    const auto cx = (float) x + 4.0f + w / 2.0f;
    const auto cy = (float) y + 4.0f + h / 2.0f;
    const auto radius = juce::jmin (h, w) / 2.0f - 1.0f;
    const juce::PathStrokeType stroke (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);

    const auto enabled = slider.isEnabled();
    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (at (C::border, enabled ? 0x80 : 0x4c));
    g.strokePath (track, stroke);

    if (! enabled)
        return;

    juce::Path value;
    // Interpolates the end angle: start 4.0, end 9.0 and position 0.5 stop the arc at 6.5 radians.
    value.addCentredArc (cx, cy, radius, radius, 0.0f, rotaryStartAngle,
                         rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle), true);
    g.setColour (C::accent);
    g.strokePath (value, stroke);
}
