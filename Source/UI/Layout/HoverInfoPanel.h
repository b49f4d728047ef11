#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small help panel drawn inside the editor next to the pointer, in place of
// JUCE's tooltip windows. It always shows full sentences, never takes clicks and
// keeps clear of its parent's edges.
class HoverInfoPanel : public juce::Component
{
public:
    HoverInfoPanel();

    // The text trimmed, with "." appended unless it already ends in ".", "!" or "?".
    static juce::String ensureSentence (const juce::String& text);

    // Shows the help next to `position` (desktop coordinates); hides when both texts are empty.
    void show (const juce::String& title, const juce::String& body, juce::Point<int> position);

    // Moves the panel next to `position` (desktop coordinates), inside its parent.
    void place (juce::Point<int> position);

    const juce::String& getTitle() const { return title; }
    const juce::String& getBody() const { return body; }
    const juce::StringArray& getLines() const { return lines; }

    void paint (juce::Graphics& g) override;

private:
    void layOut();

    juce::String title;
    juce::String body;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverInfoPanel)
};
