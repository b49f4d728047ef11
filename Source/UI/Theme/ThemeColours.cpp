/*
 * Defines the shared colours with their starting values, some of which differ from the palette's:
 * surface is 0xff121212 here and 0xff070707 there.
 */
#include "UI/Theme/ThemeColours.h"

namespace Theme::Colours
{
juce::Colour background { 0xff070707 };
juce::Colour surface { 0xff121212 };
juce::Colour surfaceRaised { 0xff141414 };
juce::Colour field { 0xff0b0b0b };
juce::Colour border { 0xff2a2a2a };
juce::Colour borderFocused { 0xff3a3a3a };
juce::Colour text { 0xffffffff };
juce::Colour textSecondary { 0xccffffff };
juce::Colour textTertiary { 0x99ffffff };
juce::Colour textDisabled { 0xff666666 };
juce::Colour accent { 0xff5cdcff };
juce::Colour accentText { 0xff5cdcff };
juce::Colour hover { 0xff1f1f1f };
// The top byte is alpha: 0x2e is 46 of 255, so about 18 % of the accent shows over what lies
// beneath.
juce::Colour selection { 0x2e5cdcff };
juce::Colour scrim { 0xaa000000 };
juce::Colour tooltipBackground { 0xff121212 };
juce::Colour tooltipBorder { 0xff2a2a2a };
juce::Colour textEmphasis { 0xebffffff };
juce::Colour accentAlt { 0xff5cdcff };
juce::Colour error { 0xffd32f2f };
}
