/*
 * Turns presses and drags on a horizontal bar into fractions from 0 to 1 and paints the last
 * fraction it was given. A drag does not change the shown value: it goes out through
 * onValueChange, and the fill moves once the owner calls setValue. A press opens a gesture with
 * onDragStart, and release or disabling closes it with onDragEnd.
 */
#include "UI/Chain/SidechainBlock.h"

#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
constexpr const char* amountTooltip = "How much the sidechain ducks.";
}

SidechainBlock::AmountBar::AmountBar()
{
    setTooltip (amountTooltip);
}

void SidechainBlock::AmountBar::setValue (float newValue)
{
    setTooltip (amountTooltip);
    newValue = juce::jlimit (0.0f, 1.0f, newValue);
    // Steps below 0.0001 are dropped, so a repeated value costs no repaint.
    if (std::abs (newValue - value) >= 1.0e-4f)
    {
        value = newValue;
        repaint();
    }
}

void SidechainBlock::AmountBar::reportValueAt (float x)
{
    // The one-pixel border is outside the scale: at width 42, w is 40 and x = 21 reports 0.5.
    // Positions past either end clamp to 0 or 1.
    const int w = juce::jmax (getWidth() - 2, 0);
    if (w > 0 && onValueChange != nullptr)
        onValueChange (juce::jlimit (0.0f, 1.0f, (x - 1.0f) / (float) w));
}

void SidechainBlock::AmountBar::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;
    // The gesture opens before the first value goes out, because the owner writes each value as
    // part of an open gesture.
    dragging = true;
    if (onDragStart != nullptr)
        onDragStart();
    reportValueAt (e.position.x);
}

void SidechainBlock::AmountBar::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging && isEnabled())
        reportValueAt (e.position.x);
}

void SidechainBlock::AmountBar::mouseUp (const juce::MouseEvent&)
{
    if (dragging && onDragEnd != nullptr)
        onDragEnd();
    dragging = false;
}

void SidechainBlock::AmountBar::enablementChanged()
{
    // A bar disabled under the pointer must not leave its gesture open.
    if (! isEnabled() && dragging)
    {
        // Cleared before the callback, so a later mouseUp finds no drag and does not end the
        // gesture twice.
        dragging = false;
        if (onDragEnd != nullptr)
            onDragEnd();
    }
    repaint();
}

void SidechainBlock::AmountBar::paint (juce::Graphics& g)
{
    const int w = juce::jmax (getWidth() - 2, 0);
    const int h = juce::jmax (getHeight() - 2, 0);
    if (w <= 0 || h <= 0)
        return;

    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    using P = Theme::Palette;
    const juce::Rectangle<float> inner (1.0f, 1.0f, (float) w, (float) h);
    const bool enabled = isEnabled();

    if (enabled && value > 0.0f)
    {
        g.setColour (palette[P::accent].withAlpha ((juce::uint8) 0x33));
        g.fillRect (inner.withWidth ((float) w * value));
    }

    g.setColour (enabled ? palette[P::border] : palette[P::border].withAlpha ((juce::uint8) 0x8c));
    g.drawRect (inner, 1.0f);

    g.setColour (enabled ? palette[P::text].withAlpha ((juce::uint8) 0xf2) : palette[P::textDisabled]);
    g.setFont (Theme::getFont (10.0f, false));
    g.drawText (juce::String (juce::roundToInt (value * 100.0f)) + "%", inner.getSmallestIntegerContainer(),
                juce::Justification::centred, true);
}
