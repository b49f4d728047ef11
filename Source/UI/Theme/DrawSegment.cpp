/*
 * Paints one selector cell from the shared theme colours, choosing fill, outline and text colour
 * by the selected flag and fading them together by one clamped factor.
 */
#include "UI/Theme/DrawSegment.h"

#include "UI/Theme/PaletteColour.h"
#include "UI/Theme/ThemeColours.h"

void drawSegment (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& text, bool selected,
                  const juce::Font& font, float amount)
{
    namespace C = Theme::Colours;
    const auto a = juce::jlimit (0.0f, 1.0f, amount);

    // A selected fill starts at alpha 0x24, 36 of 255, so an amount of 0.5 brings it to 18.
    const auto fill = scaledAlpha (selected ? C::accent.withAlpha ((juce::uint8) 0x24) : C::field, a);
    const auto outline = scaledAlpha (selected ? C::accent : C::border, a);
    const auto textColour = scaledAlpha (selected ? C::accentText : C::text.withAlpha ((juce::uint8) 0xbf), a);

    const auto bounds = area.toFloat();
    g.setColour (fill);
    g.fillRect (bounds);
    g.setColour (outline);
    g.drawRect (bounds, 1.0f);
    g.setColour (textColour);
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred, 1, 0.9f);
}
