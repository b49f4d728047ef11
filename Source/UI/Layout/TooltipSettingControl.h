#pragma once

#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The Settings page's switch for hover help: two segments, "On" and "Off". A
// left-button press and release on the same segment picks it; reached with Tab,
// Left picks "On", Right "Off" and Space the other one. onChange is told only
// when the value changes.
class TooltipSettingControl : public juce::Component,
                              public DebugRectProvider
{
public:
    static constexpr int segmentWidth = 64;
    static constexpr int segmentHeight = 28;
    static constexpr int segmentGap = 4;

    TooltipSettingControl (bool initialValue, std::function<void (bool)> onChange);

    std::function<void (bool)> onChange;

    bool getValue() const { return value; }
    juce::Rectangle<int> getOnBounds() const { return onSegment; }
    juce::Rectangle<int> getOffBounds() const { return offSegment; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    // 0 "On", 1 "Off", -1 neither.
    int segmentAt (juce::Point<int> position) const;
    void choose (bool newValue);

    bool value;
    int pressedSegment = -1;
    juce::Font font;
    juce::Rectangle<int> onSegment, offSegment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipSettingControl)
};
