/*
 * Turns a mouse x into one of two values and draws the result. A press picks the nearer handle,
 * and press and drag both go through setValueFrom, which clamps, snaps, stores and reports the
 * value. positionOf and setValueFrom are inverse mappings over the same track, so a change to one
 * needs the matching change in the other.
 */
#include "UI/Pattern/RangeBar.h"

#include "UI/Theme/PaletteColour.h"

#include <cmath>

namespace
{
constexpr float snapFractions[] { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
}

// Neither repaints nor moves the handles into the new range; a following setValues refreshes the
// picture.
void RangeBar::setRange (float minimum, float maximum)
{
    rangeMin = minimum;
    rangeMax = maximum;
}

// Does not call onChange, so an owner can push values in without hearing them back.
void RangeBar::setValues (float newLow, float newHigh)
{
    low = newLow;
    high = newHigh;
    repaint();
}

void RangeBar::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;
    repaint();
}

float RangeBar::trackEnd() const
{
    return (float) juce::jmax (getWidth() - 8, 0) + trackStart;
}

// At width 108 the track runs from 4 to 104, so in a range of 0 to 1 the value 0.5 lies at x = 54.
float RangeBar::positionOf (float value) const
{
    const float span = trackEnd() - trackStart;
    return (value - rangeMin) * span / (rangeMax - rangeMin) + trackStart;
}

void RangeBar::mouseDown (const juce::MouseEvent& e)
{
    // A bar with no track would divide by a zero span.
    if (disabled || ! e.mods.isLeftButtonDown() || ! hasTrack())
        return;
    const auto x = (float) e.getPosition().x;
    dragHandle = std::abs (x - positionOf (high)) < std::abs (x - positionOf (low)) ? 2 : 1;
    setValueFrom (e.getPosition().x);
}

void RangeBar::mouseDrag (const juce::MouseEvent& e)
{
    if (! disabled && e.mods.isLeftButtonDown() && dragHandle != 0 && hasTrack())
        setValueFrom (e.getPosition().x);
}

void RangeBar::mouseUp (const juce::MouseEvent&)
{
    dragHandle = 0;
}

// At width 108 and range 0 to 1, x = 56 gives 0.52, which is within 0.03 of the middle tick and
// becomes 0.5.
void RangeBar::setValueFrom (int x)
{
    const float extent = rangeMax - rangeMin;
    const float span = trackEnd() - trackStart;
    float v = juce::jlimit (rangeMin, rangeMax, ((float) x - trackStart) * extent / span + rangeMin);

    const float tolerance = juce::jmax (0.03f * extent, 1.0e-4f);
    for (const auto fraction : snapFractions)
    {
        const float point = rangeMin + fraction * extent;
        if (std::abs (v - point) <= tolerance)
        {
            v = point;
            break;
        }
    }

    // The dragged handle stops at the other one, which keeps low <= high during a drag.
    if (dragHandle == 1)
        low = juce::jmin (high, v);
    else
        high = juce::jmax (low, v);

    repaint();
    if (onChange != nullptr)
        onChange (low, high);
}

void RangeBar::paint (juce::Graphics& g)
{
    if (! hasTrack())
        return;

    const float amount = disabled ? 0.28f : 1.0f;
    const auto border = scaledAlpha (paletteColour (Theme::Palette::border), amount);
    const auto accent = scaledAlpha (paletteColour (Theme::Palette::accent), amount);

    const float right = trackEnd();
    const float span = right - trackStart;
    // The added half pixel centres each one-pixel line on a pixel row or column, so it stays
    // sharp.
    const float cy = std::floor ((float) juce::jmax (getHeight() - 16, 0) / 2.0f + 8.0f) + 0.5f;
    const float xl = std::floor (positionOf (low)) + 0.5f;
    const float xh = std::floor (positionOf (high)) + 0.5f;

    g.setColour (border);
    if (xl > trackStart)
        g.drawLine (trackStart, cy, xl, cy, 1.0f);
    if (xh < right)
        g.drawLine (xh, cy, right, cy, 1.0f);
    for (const auto fraction : snapFractions)
    {
        const float x = std::floor (fraction * span + trackStart) + 0.5f;
        g.drawLine (x, cy - 4.0f, x, cy + 4.0f, 1.0f);
    }

    g.setColour (accent);
    if (xh - xl > 1.0f)
        g.drawLine (xl + 0.5f, cy, xh - 0.5f, cy, 1.0f);
    g.drawLine (xl, cy - 6.0f, xl, cy + 6.0f, 1.0f);
    g.drawLine (xh, cy - 6.0f, xh, cy + 6.0f, 1.0f);
}
