#include "UI/Layout/LeftOnlyTextButton.h"

LeftOnlyTextButton::LeftOnlyTextButton (const juce::String& caption)
    : juce::TextButton (caption)
{
    // A click leaves the keyboard focus where it was: Return must not press the button again.
    setMouseClickGrabsKeyboardFocus (false);
}

void LeftOnlyTextButton::mouseDown (const juce::MouseEvent& e)
{
    pressedWithLeftButton = e.mods.isLeftButtonDown();
    if (pressedWithLeftButton)
        juce::TextButton::mouseDown (e);
}

void LeftOnlyTextButton::mouseDrag (const juce::MouseEvent& e)
{
    if (pressedWithLeftButton && e.mods.isLeftButtonDown())
        juce::TextButton::mouseDrag (e);
}

void LeftOnlyTextButton::mouseUp (const juce::MouseEvent& e)
{
    // Cleared first: the click below may delete this button.
    const bool wasPressedWithLeftButton = std::exchange (pressedWithLeftButton, false);
    if (wasPressedWithLeftButton)
        juce::TextButton::mouseUp (e);
}
