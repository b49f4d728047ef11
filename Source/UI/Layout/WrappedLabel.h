#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A label whose text is word-wrapped to its width, line after line as a text
// layout measures it (juce::Label squeezes or balances lines instead), so a label
// sized from that measurement shows its text exactly.
class WrappedLabel : public juce::Label
{
public:
    // The height of the text wrapped at `width`, to the next whole pixel; 0 when empty.
    static int measureHeight (const juce::String& text, const juce::Font& font, int width);

    void paint (juce::Graphics& g) override;
};
