#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A text button that only the left mouse button presses: right and middle clicks
// never click it. Its click may destroy it (a dialog button closes its dialog), so
// nothing of it is touched after the base class has run the click.
class LeftOnlyTextButton : public juce::TextButton
{
public:
    explicit LeftOnlyTextButton (const juce::String& caption);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

private:
    bool pressedWithLeftButton = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftOnlyTextButton)
};
