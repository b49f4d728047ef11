#pragma once

#include "Presets/PresetInfo.h"

#include <juce_graphics/juce_graphics.h>

// Geometry and texts of one row of the preset list. A row wider than 350
// pixels carries a favourite star and seven lane badges at its right end.
namespace PresetRowLayout
{
    inline constexpr int rowHeight = 32;
    inline constexpr int numBadges = 7;
    inline constexpr int badgeWidth = 28;
    inline constexpr int badgeHeight = 16;
    inline constexpr int starSize = 16;

    bool isWideRow (int rowWidth);

    // Empty for a narrow row.
    juce::Rectangle<int> getStarBounds (juce::Rectangle<int> row);

    // Badge index clamped to 0..6.
    juce::Rectangle<int> getBadgeBounds (juce::Rectangle<int> row, int badge);

    // "VOL", "WID", "PAN", "PIT", "TIM", "GRA", "SEQ".
    juce::String badgeLabel (int badge);
    // The pattern lane whose colour the badge wears ("SEQ" wears the volume lane's).
    int badgeLane (int badge);
    // VOL always; the others by their flag.
    bool isBadgeActive (int badge, const PresetTags& tags);
    juce::String badgeTooltip (int badge);

    // "D" for the default preset, else the display id, else "U" for a user
    // preset, else the row number counted from 1.
    juce::String numberText (const PresetInfo& entry, int row);

    // The name, then ". " and the description when there is one.
    juce::String nameTooltip (const PresetInfo& entry);
}
