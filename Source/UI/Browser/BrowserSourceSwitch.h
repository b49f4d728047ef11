#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The preset browser's three-segment switch: "Factory", "User", "Favorites".
// It only reports a click on another segment; the browser keeps the choice and
// tells the switch what to show.
class BrowserSourceSwitch : public juce::Component,
                            public juce::SettableTooltipClient
{
public:
    BrowserSourceSwitch();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    // Shows the segment with this text as selected, without calling onChange.
    void setSelectedSource (const juce::String& text);
    const juce::String& getSelectedSource() const noexcept { return selectedSource; }

    // The segment under the position (dividing the whole inner width); -1 outside.
    int getSegmentAt (juce::Point<float> position) const;

    // Called with the newly selected segment's text after a click.
    std::function<void (const juce::String&)> onChange;

private:
    void setHoverSegment (int segment);

    juce::StringArray segments { "Factory", "User", "Favorites" };
    juce::String selectedSource { "Factory" };
    int hoverSegment = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowserSourceSwitch)
};
