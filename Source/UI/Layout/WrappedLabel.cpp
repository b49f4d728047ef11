/*
 * Measuring and painting build the same word-wrapped string and lay it out with juce::TextLayout.
 * A height from measureHeight therefore fits what paint draws as long as the font is the same and
 * the width passed in is the label's width less its border.
 */
#include "UI/Layout/WrappedLabel.h"

#include <cmath>

namespace
{
    juce::AttributedString wrapped (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                    juce::Justification justification)
    {
        juce::AttributedString attributed;
        attributed.setWordWrap (juce::AttributedString::byWord);
        attributed.setJustification (justification);
        attributed.append (text, font, colour);
        return attributed;
    }
}

int WrappedLabel::measureHeight (const juce::String& text, const juce::Font& font, int width)
{
    if (text.isEmpty())
        return 0;
    juce::TextLayout layout;
    layout.createLayout (wrapped (text, font, {}, juce::Justification::topLeft), (float) width);
    // Rounded up so the last line isn't cut: a layout 33.2 pixels high gives 34.
    return (int) std::ceil (layout.getHeight());
}

void WrappedLabel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (backgroundColourId));
    const auto area = getBorderSize().subtractedFrom (getLocalBounds()).toFloat();
    juce::TextLayout layout;
    layout.createLayout (wrapped (getText(), getFont(), findColour (textColourId), getJustificationType()),
                         area.getWidth());
    layout.draw (g, area);
}
