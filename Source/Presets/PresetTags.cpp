/*
 * Works out which features a preset uses and reduces them to one type name or a set of bits. For a
 * state tree, the sequencer parameter gives one flag and the patterns of its library give the lane
 * flags, a flag being set as soon as one pattern moves that lane off neutral. Factory presets get
 * the same flags from their recipe without a tree, while their type comes from the id alone. The
 * functions share no mutable state, and malformed patterns add nothing instead of failing the
 * whole analysis.
 */
#include "Presets/PresetTags.h"

#include "Patterns/PatternLanes.h"
#include "Patterns/PatternNodeFormat.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetParameters.h"
#include "Shared/ParameterIds.h"

#include <cmath>
#include <iterator>

namespace
{
    // A value 0.00005 away from neutral still counts as neutral, one 0.001 away does not, so small
    // rounding differences set no tag.
    constexpr float laneTolerance = 1.0e-4f;
    const juce::Identifier patternLibraryType { "PatternLibrary" };

    // One differing value is enough; an empty lane counts as neutral, and so does a NaN, since its
    // comparison is false.
    bool laneDiffersFromNeutral (const juce::Array<float>& lane, float neutral)
    {
        for (const auto value : lane)
            if (std::abs (value - neutral) > laneTolerance)
                return true;

        return false;
    }

    struct LaneUse
    {
        // Stays false for an invalid node or one whose lanes do not read; every entry of used is
        // then false too.
        bool wellFormed = false;
        bool used[PatternLanes::count] {};
    };

    // Which of the wanted lanes differ from neutral; the others read as unused.
    LaneUse readLaneUse (const juce::ValueTree& patternNode, PatternNodeFormat::LaneSet wanted)
    {
        LaneUse result;
        if (! patternNode.isValid())
            return result;

        // Only the lanes: the tags need nothing else of the pattern.
        PatternNodeFormat::LaneArrays lanes;
        if (! PatternNodeFormat::readLanes (patternNode, lanes, wanted))
            return result;

        result.wellFormed = true;
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            result.used[lane] = laneDiffersFromNeutral (lanes[(size_t) lane], PatternLanes::neutral[lane]);

        return result;
    }

    // Asks for this one lane alone, so the answer says nothing about the others.
    bool usesLane (const juce::ValueTree& patternNode, int lane)
    {
        const auto use = readLaneUse (patternNode, PatternNodeFormat::LaneSet().set ((size_t) lane));
        return use.wellFormed && use.used[lane];
    }

    bool startsWithAny (const juce::String& id, std::initializer_list<const char*> prefixes)
    {
        for (const auto* prefix : prefixes)
            if (id.startsWith (prefix))
                return true;

        return false;
    }

    bool equalsAnyIgnoringCase (const juce::String& id, std::initializer_list<const char*> names)
    {
        for (const auto* name : names)
            if (id.equalsIgnoreCase (name))
                return true;

        return false;
    }
}

bool patternUsesPanLane (const juce::ValueTree& node)   { return usesLane (node, PatternLanes::pan); }
bool patternUsesWidthLane (const juce::ValueTree& node) { return usesLane (node, PatternLanes::width); }
bool patternUsesPitchLane (const juce::ValueTree& node) { return usesLane (node, PatternLanes::pitch); }
bool patternUsesTimeLane (const juce::ValueTree& node)  { return usesLane (node, PatternLanes::time); }
bool patternUsesGrainLane (const juce::ValueTree& node) { return usesLane (node, PatternLanes::grain); }

PresetTags analysePresetTags (const juce::ValueTree& state)
{
    if (! state.isValid())
        return {};

    // A state without a library node gives an invalid tree with no children, so its lane flags
    // stay false while the sequencer is still read.
    auto tags = analyseLibraryTags (state.getChildWithName (patternLibraryType));
    tags.sequencer = readSequencerTag (state);
    return tags;
}

PresetTags analyseLibraryTags (const juce::ValueTree& library)
{
    PresetTags tags;
    // Runs parallel to lanes below: entry i of both must mean the same lane, so reorder or extend
    // them together.
    bool* const flags[] = { &tags.pan, &tags.width, &tags.pitch, &tags.time, &tags.grain };
    const int lanes[] = { PatternLanes::pan, PatternLanes::width, PatternLanes::pitch, PatternLanes::time, PatternLanes::grain };

    for (const auto& node : library)
    {
        // One read per node gives the flags still unset: a lane already found is not read again.
        PatternNodeFormat::LaneSet wanted;
        for (size_t i = 0; i < std::size (lanes); ++i)
            wanted.set ((size_t) lanes[i], ! *flags[i]);
        // With all five flags set, further patterns cannot change the result.
        if (wanted.none())
            break;

        const auto use = readLaneUse (node, wanted);
        // Flags are only ever raised: a malformed or neutral pattern leaves what earlier ones
        // found. The old flag must be kept in the expression, because a lane not asked for reads
        // as unused here.
        if (use.wellFormed)
            for (size_t i = 0; i < std::size (lanes); ++i)
                *flags[i] = *flags[i] || use.used[lanes[i]];
    }

    return tags;
}

PresetTags computeFactoryPresetTags (const FactoryPreset& preset)
{
    const auto laneTag = [&preset] (int lane)
    {
        // A lane that live random varies is tagged even when the recipe leaves it at its neutral
        // value.
        return preset.laneDiffers (lane, PatternLanes::neutral[lane]) || preset.liveRandom.enabled[(size_t) lane];
    };

    PresetTags tags;
    tags.sequencer = preset.sequencerEnabled;
    tags.pan = laneTag (PatternLanes::pan);
    tags.width = laneTag (PatternLanes::width);
    tags.pitch = laneTag (PatternLanes::pitch);
    tags.time = laneTag (PatternLanes::time);
    tags.grain = laneTag (PatternLanes::grain);
    return tags;
}

// Prefixes match by case, full names in any case. The closing dot of a prefix matters:
// "factory.pan_width.x" does not start with "factory.pan." and so reaches Width, and
// "factory.hybrid." does not cover the "factory.hybrid_max" ids, which are named in full. An id of
// no listed category gives an empty type.
juce::String factoryPresetType (const juce::String& id)
{
    if (id.equalsIgnoreCase ("factory.default"))
        return {};

    if (startsWithAny (id, { "factory.trance.", "factory.seq.", "factory.sequencer.", "factory.hybrid." })
        || equalsAnyIgnoringCase (id, { "factory.hybrid_max.opening", "factory.hybrid_max.full_spectrum" }))
        return "Phrase";

    if (startsWithAny (id, { "factory.basic.", "factory.basic_extra.", "factory.volume." })
        || equalsAnyIgnoringCase (id, { "factory.live.gate" }))
        return "Gate";

    if (startsWithAny (id, { "factory.pan.", "factory.seq_pan." }) || equalsAnyIgnoringCase (id, { "factory.live.pan" }))
        return "Pan";

    if (startsWithAny (id, { "factory.width.", "factory.seq_width.", "factory.pan_width." })
        || equalsAnyIgnoringCase (id, { "factory.live.width" }))
        return "Width";

    if (startsWithAny (id, { "factory.pitch." }) || equalsAnyIgnoringCase (id, { "factory.live.pitch" }))
        return "Pitch";

    if (startsWithAny (id, { "factory.time." }) || equalsAnyIgnoringCase (id, { "factory.live.time" }))
        return "Time";

    if (startsWithAny (id, { "factory.grain." }) || equalsAnyIgnoringCase (id, { "factory.live.grain" }))
        return "Grain";

    return {};
}

bool readSequencerTag (const juce::ValueTree& state)
{
    const auto sequencer = readParameterNumber (state, ParameterIds::stepSequencerEnabled);
    // 0.5 itself reads as off. Without the finite check an infinite value would read as on.
    return std::isfinite (sequencer) && sequencer > 0.5;
}

juce::String presetTypeFromTags (const juce::ValueTree& state)
{
    return presetTypeOf (analysePresetTags (state));
}

// The order is the priority when several tags are set: pitch with pan gives "Pitch", and the
// sequencer wins over every lane. "Gate" is what remains when no tag is set.
juce::String presetTypeOf (const PresetTags& tags)
{
    if (tags.sequencer) return "Phrase";
    if (tags.pitch)     return "Pitch";
    if (tags.time)      return "Time";
    if (tags.grain)     return "Grain";
    if (tags.width)     return "Width";
    if (tags.pan)       return "Pan";
    return "Gate";
}

int packPresetTagBits (const PresetTags& tags)
{
    // Sequencer with pan gives 1 | 4 = 5. A preset tagged with time alone gives 0, the same as one
    // without tags.
    return (tags.sequencer ? 1 : 0) | (tags.pitch ? 2 : 0) | (tags.pan ? 4 : 0) | (tags.width ? 8 : 0) | (tags.grain ? 16 : 0);
}

bool isFavoritableId (const juce::String& id)
{
    return id.isNotEmpty() && ! id.equalsIgnoreCase ("factory.default");
}
