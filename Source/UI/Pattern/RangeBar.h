#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A two-handle range control on a track with ticks at 0, 1/4, 1/2, 3/4 and 1.
// Handles snap to those points within 3 % of the range and never cross.
class RangeBar : public juce::Component
{
public:
    std::function<void (float low, float high)> onChange;

    void setRange (float minimum, float maximum);
    void setValues (float newLow, float newHigh);
    void setDisabled (bool shouldBeDisabled);

    float getLow() const noexcept { return low; }
    float getHigh() const noexcept { return high; }
    int getDragHandle() const noexcept { return dragHandle; }
    bool isDisabled() const noexcept { return disabled; }

    // Track geometry: x of a value, and whether the bar is wide enough to use.
    float positionOf (float value) const;
    bool hasTrack() const noexcept { return getWidth() > 8; }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

private:
    static constexpr float trackStart = 4.0f;

    float trackEnd() const;
    void setValueFrom (int x);

    float low = 0.0f;
    float high = 1.0f;
    float rangeMin = 0.0f;
    float rangeMax = 1.0f;
    int dragHandle = 0;
    bool disabled = false;
};
