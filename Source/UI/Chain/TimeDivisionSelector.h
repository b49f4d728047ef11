#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A row of equal segments of which one is selected. It only reports the user's
// pick through onChange; its owner decides and sets the selected index.
class TimeDivisionSelector : public juce::Component,
                             public juce::SettableTooltipClient
{
public:
    TimeDivisionSelector();

    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void visibilityChanged() override;
    void enablementChanged() override;
    void paint (juce::Graphics& g) override;

    void setItems (const juce::StringArray& newItems);
    void setSelectedIndex (int index);

    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoverIndex() const noexcept { return hoverIndex; }
    int getPressedIndex() const noexcept { return pressedIndex; }
    const juce::StringArray& getItems() const noexcept { return items; }

    // The segment under a point in the selector's coordinates, -1 for none.
    int indexAt (float x, float y) const;
    // Where segment i starts and ends horizontally (x1 exclusive).
    juce::Range<float> segmentSpan (int index) const;

    std::function<void (int)> onChange;

private:
    void clearHoverAndPress();

    juce::StringArray items;
    int selectedIndex = 0;
    int hoverIndex = -1;
    int pressedIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TimeDivisionSelector)
};
