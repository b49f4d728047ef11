#pragma once

#include <juce_graphics/juce_graphics.h>

// Fixed colours of the preset browser that do not come from the palette.
namespace BrowserPanelColours
{
    // The translucent panel fill through which the editor's background shows.
    inline const juce::Colour panelFill { 0x38141414 };

    inline const juce::Colour badgeOutline { 0xff4a4a4a };
    inline const juce::Colour inactiveBadgeFill { 0xff141414 };
    inline const juce::Colour inactiveBadgeLabel { 0xff7d7d7d };
    inline const juce::Colour activeBadgeLabel { 0xe60e0e0e };
    inline const juce::Colour activeBadgeLabelHighlighted { 0xff0e0e0e };

    inline const juce::Colour favouriteStar { 0xfffbbf24 };
    inline const juce::Colour plainStar { 0xff555555 };
}
