/*
 * Computes where the star and badges of a preset row go and which texts they carry. Positions are
 * measured leftwards from the row's right edge, so they follow the row's width, and markTop gives
 * star and badges one common top. A badge is known only by its index, which ties together its
 * bounds, label, lane, flag and tooltip.
 */
#include "UI/Browser/PresetRowLayout.h"

#include "Patterns/PatternLanes.h"
#include "UI/Browser/PresetIdentity.h"

namespace PresetRowLayout
{
namespace
{
    // Star and badges span the 268 pixels that end 16 pixels before the row's right edge.
    constexpr int starFromRight = 284;
    // The last badge starts 260 - 36 * 6 = 44 pixels from the right edge and, being 28 wide, ends
    // 16 before it. The star ends at 268, 8 pixels left of the first badge.
    constexpr int badgesFromRight = 260;
    constexpr int badgePitch = 36;
    constexpr int wideRowExtra = 332;
    constexpr int wideRowMargin = 18;

    int markTop (juce::Rectangle<int> row)
    {
        // A row 32 high gives (32 - 16) / 2 = 8. The star can share this only while starSize
        // equals badgeHeight.
        return row.getY() + (row.getHeight() - badgeHeight) / 2;
    }
}

bool isWideRow (int rowWidth)
{
    // 351 - 332 = 19 is wide, 350 - 332 = 18 is not.
    return rowWidth - wideRowExtra > wideRowMargin;
}

juce::Rectangle<int> getStarBounds (juce::Rectangle<int> row)
{
    if (! isWideRow (row.getWidth()))
        return {};

    return { row.getRight() - starFromRight, markTop (row), starSize, starSize };
}

juce::Rectangle<int> getBadgeBounds (juce::Rectangle<int> row, int badge)
{
    const auto i = juce::jlimit (0, numBadges - 1, badge);
    // Unlike getStarBounds, this does not test the width: in a row of 200 pixels badge 0 would
    // start 60 left of the row, so ask isWideRow first.
    return { row.getRight() - badgesFromRight + badgePitch * i, markTop (row), badgeWidth, badgeHeight };
}

juce::String badgeLabel (int badge)
{
    // The order here must match the tables in badgeLane and badgeTooltip and the cases in
    // isBadgeActive.
    static const char* const labels[numBadges] = { "VOL", "WID", "PAN", "PIT", "TIM", "GRA", "SEQ" };
    return labels[juce::jlimit (0, numBadges - 1, badge)];
}

int badgeLane (int badge)
{
    static const int lanes[numBadges] = { PatternLanes::volume, PatternLanes::width, PatternLanes::pan,
                                          PatternLanes::pitch, PatternLanes::time, PatternLanes::grain,
                                          PatternLanes::volume };
    return lanes[juce::jlimit (0, numBadges - 1, badge)];
}

bool isBadgeActive (int badge, const PresetTags& tags)
{
    switch (badge)
    {
        case 0:  return true;
        case 1:  return tags.width;
        case 2:  return tags.pan;
        case 3:  return tags.pitch;
        case 4:  return tags.time;
        case 5:  return tags.grain;
        case 6:  return tags.sequencer;
        // An index outside 0..6 is not clamped here, it is simply inactive.
        default: return false;
    }
}

juce::String badgeTooltip (int badge)
{
    static const char* const tips[numBadges] = {
        "Volume lane is active in this preset.", "Width lane is active in this preset.",
        "Pan lane is active in this preset.",    "Pitch lane is active in this preset.",
        "Time lane is active in this preset.",   "Grain lane is active in this preset.",
        "Sequencer is active in this preset."
    };
    return tips[juce::jlimit (0, numBadges - 1, badge)];
}

juce::String numberText (const PresetInfo& entry, int row)
{
    // Tested first, so the default preset reads "D" even when it has a display id.
    if (entry.id == defaultPresetId)
        return "D";
    if (entry.displayId.isNotEmpty())
        return entry.displayId;
    if (entry.source == PresetSource::user)
        return "U";
    return juce::String (row + 1);
}

juce::String nameTooltip (const PresetInfo& entry)
{
    return entry.description.isNotEmpty() ? entry.name + ". " + entry.description : entry.name;
}
}
