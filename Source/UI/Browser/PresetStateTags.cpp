/*
 * Derives a preset's tags directly from its state tree. computePresetTags takes the sequencer flag
 * from a parameter child and the lane flags from the nodes of the pattern library, where laneUsed
 * looks for one step away from neutral. All functions only read the tree and accept an invalid
 * one, which yields false.
 */
#include "UI/Browser/PresetStateTags.h"

#include "Patterns/PatternLanes.h"
#include "Shared/NumberText.h"
#include "Shared/ParameterIds.h"

#include <cmath>
#include <optional>

namespace
{
    constexpr float laneTolerance = 1.0e-4f;

    std::optional<double> readNumber (const juce::var& value)
    {
        // Other kinds, such as void or an array, give no number, and isStateParameterOn then
        // answers off.
        if (value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
            return (double) value;

        if (value.isString())
            return readNumberText (value.toString());

        return std::nullopt;
    }

    bool differsFromNeutral (double value, float neutral)
    {
        // The value is narrowed to float first, the type of neutral. With a neutral of 0, 0.00005
        // counts as unused and 0.001 as used; NaN compares false and so counts as neutral.
        return std::abs ((float) value - neutral) > laneTolerance;
    }

    // The array property decides when it holds an array, even an empty one;
    // otherwise the comma-separated text, without empty or blank items.
    bool laneUsed (const juce::ValueTree& node, int lane)
    {
        if (! node.isValid())
            return false;

        const auto neutral = PatternLanes::neutral[lane];

        // getArray gives null for anything but an array, a missing property included, which leads
        // on to the text.
        if (const auto* values = node.getProperty (PatternNodeKeys::laneArrays[lane]).getArray())
        {
            for (const auto& value : *values)
                if (differsFromNeutral (readNumberVar (value), neutral))
                    return true;

            return false;
        }

        juce::StringArray items;
        items.addTokens (node.getProperty (PatternNodeKeys::laneTexts[lane]).toString(), ",", {});

        // Blank items are skipped rather than read as numbers, so a text of ", ," leaves the lane
        // unused.
        for (const auto& item : items)
            if (item.trim().isNotEmpty() && differsFromNeutral (readNumberText (item), neutral))
                return true;

        return false;
    }
}

bool isStateParameterOn (const juce::ValueTree& state, const juce::String& parameterId)
{
    static const juce::Identifier idKey ("id"), valueKey ("value");

    for (const auto& child : state)
    {
        const bool matches = (child.hasProperty (idKey) && child.getProperty (idKey).toString() == parameterId)
                             || child.getType().toString() == parameterId;
        if (! matches)
            continue;

        // The first match settles the answer: without a value it means off, and later children
        // with the same id are not looked at.
        if (! child.hasProperty (valueKey))
            return false;

        const auto number = readNumber (child.getProperty (valueKey));
        // Exactly 0.5 is off, a bool true reads as 1 and is on, and infinity is refused before the
        // comparison.
        return number.has_value() && std::isfinite (*number) && *number > 0.5;
    }

    return false;
}

bool patternUsesPan (const juce::ValueTree& node)   { return laneUsed (node, PatternLanes::pan); }
bool patternUsesWidth (const juce::ValueTree& node) { return laneUsed (node, PatternLanes::width); }
bool patternUsesPitch (const juce::ValueTree& node) { return laneUsed (node, PatternLanes::pitch); }
bool patternUsesTime (const juce::ValueTree& node)  { return laneUsed (node, PatternLanes::time); }
bool patternUsesGrain (const juce::ValueTree& node) { return laneUsed (node, PatternLanes::grain); }

PresetTags computePresetTags (const juce::ValueTree& state)
{
    PresetTags tags;
    if (! state.isValid())
        return tags;

    tags.sequencer = isStateParameterOn (state, ParameterIds::stepSequencerEnabled);

    // Without a library child this loops over an invalid tree, which has no children, so the lane
    // flags stay false.
    for (const auto& node : state.getChildWithName (PatternNodeKeys::libraryType))
    {
        // Flags add up over the nodes: once one pattern uses a lane, later ones cannot clear it.
        tags.pan = patternUsesPan (node) || tags.pan;
        tags.width = patternUsesWidth (node) || tags.width;
        tags.pitch = patternUsesPitch (node) || tags.pitch;
        tags.time = patternUsesTime (node) || tags.time;
        tags.grain = patternUsesGrain (node) || tags.grain;

        // No further node can change anything now; the sequencer flag was settled before the loop.
        if (tags.pan && tags.width && tags.pitch && tags.time && tags.grain)
            break;
    }

    return tags;
}
