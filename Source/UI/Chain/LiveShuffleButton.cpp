/*
 * Draws the button and turns mouse events into calls on the owner's hooks. The two setters change
 * the state that painting and the mouse handlers read, and both go through updateCountdown, which
 * keeps the frame pacer running only while live shuffle and the sequencer are both on. Each poll
 * then asks the owner for the bar count and repaints when it differs from the last one.
 */
#include "UI/Chain/LiveShuffleButton.h"

#include "UI/Theme/ButtonColours.h"
#include "UI/Theme/IconRegistry.h"
#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemePalette.h"

#include <utility>

namespace
{
    constexpr int countdownHz = 20;
}

LiveShuffleButton::LiveShuffleButton() = default;

void LiveShuffleButton::updateCountdown()
{
    const auto run = liveActive && sequencerOn;
    // The pacer is started or stopped only when the combined state flips, so repeated setter calls
    // leave a running countdown alone.
    if (std::exchange (countdownRunning, run) == run)
        return;

    if (run)
        countdown.start (*this, countdownHz);
    else
        countdown.stop();
}

void LiveShuffleButton::setLiveActive (bool on)
{
    liveActive = on;
    updateCountdown();
    repaint();
}

void LiveShuffleButton::setSequencerOn (bool on)
{
    if (on != sequencerOn)
    {
        sequencerOn = on;
        // Mouse moves are ignored while the sequencer is off, so a hover or press kept from before
        // would go stale.
        hovered = false;
        pressed = false;
        updateCountdown();
        repaint();
    }
    // Set even without a change: sequencerOn starts true, so a first call with true skips the
    // block above but still needs the hand cursor.
    setMouseCursor (on ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void LiveShuffleButton::pollCountdown()
{
    if (! sequencerOn || ! getBarsUntilShuffle)
        return;

    const auto count = getBarsUntilShuffle();
    if (count != lastCount)
    {
        lastCount = count;
        repaint();
    }
    // Called at every poll, not only when the count differs, despite its name.
    if (onCountChanged)
        onCountChanged (count);
}

//==============================================================================
void LiveShuffleButton::mouseMove (const juce::MouseEvent& event)
{
    if (! sequencerOn)
        return;
    const auto inside = getLocalBounds().toFloat().contains (event.position);
    if (inside != hovered)
    {
        hovered = inside;
        repaint();
    }
}

void LiveShuffleButton::mouseExit (const juce::MouseEvent&)
{
    if (! hovered && ! pressed)
        return;
    hovered = false;
    pressed = false;
    repaint();
}

void LiveShuffleButton::mouseDown (const juce::MouseEvent& event)
{
    if (! sequencerOn || event.mods.isRightButtonDown())
        return;
    pressed = true;
    repaint();
}

void LiveShuffleButton::mouseUp (const juce::MouseEvent& event)
{
    if (! sequencerOn)
        return;

    pressed = false;
    repaint();

    if (event.mods.isRightButtonDown())
    {
        // A right click counts wherever the button is released; a left click must end inside the
        // bounds.
        if (onRightClick)
            onRightClick();
    }
    else if (getLocalBounds().toFloat().contains (event.position) && onClick)
    {
        onClick();
    }
}

//==============================================================================
void LiveShuffleButton::paint (juce::Graphics& g)
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0);
    const auto h = (float) juce::jmax (getHeight() - 2, 0);

    const bool toggled = sequencerOn && liveActive;
    const auto colours = getButtonColours (ButtonRole::normal, sequencerOn, sequencerOn && hovered, sequencerOn && pressed, toggled);

    const juce::Rectangle<float> box (1.0f, 1.0f, w, h);
    g.setColour (colours.fill);
    g.fillRect (box);
    g.setColour (colours.border);
    g.drawRect (box, 1.0f);

    // Centres the 9-pixel icon in the box: at a width of 20, w is 18 and the icon spans 5.5 to
    // 14.5.
    drawIcon (g, "activity", { w * 0.5f + 1.0f - 4.5f, h * 0.5f + 1.0f - 4.5f, 9.0f, 9.0f }, colours.text.withAlpha ((juce::uint8) 0xff));

    if (! toggled || ! getCaption)
        return;

    const auto caption = getCaption();
    if (caption.isEmpty())
        return;

    g.setFont (Theme::getFont (7.5f, true));
    g.setColour (Theme::getPalette()[Theme::Palette::accent]);
    g.drawText (caption, juce::Rectangle<float> ((float) getWidth() - 14.0f, 3.0f, 10.0f, 9.0f),
                juce::Justification::centredRight, true);
}
