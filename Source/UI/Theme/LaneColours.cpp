/*
 * Looks the lane up in a fixed table of six colours; the clamp comes before the cast, since a
 * negative lane would otherwise become a huge index.
 */
#include "UI/Theme/LaneColours.h"

#include <array>

juce::Colour getLaneColour (int lane)
{
    static const std::array<juce::Colour, 6> colours { juce::Colour (0xff5cdcff), juce::Colour (0xff999999),
                                                       juce::Colour (0xff4caf50), juce::Colour (0xff8b5cf6),
                                                       juce::Colour (0xfff59e0b), juce::Colour (0xffa78bfa) };
    return colours[(size_t) juce::jlimit (0, 5, lane)];
}
