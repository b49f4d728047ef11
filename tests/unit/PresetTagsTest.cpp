/*
 * Checks the flags that describe a preset, both those read from a saved state and those worked out
 * from a factory recipe, and the type name, bit mask and favourite rule that go with them. The
 * state tests start from createDefaultPresetState, add a PatternLibrary child and run the result
 * through analysePresetTags. Unlike a bare lane comparison, this analysis accepts only well-formed
 * pattern nodes, and several tests pin down what is refused. The factory tests need no state: they
 * work from an id or a FactoryPreset.
 */
#include "Patterns/VolumePattern.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetTags.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    // A state whose library holds 8 neutral patterns; pattern 7's first pan
    // value is set to pan.
    juce::ValueTree stateWithPan (float pan, double sequencer = 0.0)
    {
        auto state = createDefaultPresetState();
        setParameterValue (state, "step_sequencer_enabled", (float) sequencer);

        juce::ValueTree library ("PatternLibrary");
        for (int i = 0; i < 8; ++i)
        {
            VolumePattern pattern (16, "PAT " + juce::String (i + 1));
            // Only the last pattern differs, so a scan that stopped before the end of the library
            // would miss the pan flag.
            if (i == 7)
                pattern.panSteps.set (0, pan);

            auto node = pattern.toValueTree();
            node.setProperty ("index", i, nullptr);
            library.appendChild (node, nullptr);
        }

        state.appendChild (library, nullptr);
        return state;
    }
}

TEST (PresetTags, SequencerFlagFromTheParameter)
{
    // The threshold is exclusive: exactly 0.5 is still off, and 0.51 is on.
    EXPECT_FALSE (analysePresetTags (stateWithPan (0.0f, 0.5)).sequencer);
    EXPECT_TRUE (analysePresetTags (stateWithPan (0.0f, 0.51)).sequencer);

    juce::ValueTree noEntry ("PARAMETERS");
    EXPECT_FALSE (analysePresetTags (noEntry).sequencer);

    auto infinite = stateWithPan (0.0f);
    // The child is picked by position, not by id, so this line depends on the order in which the
    // default state lays out its parameters.
    infinite.getChild (12).setProperty ("value", std::numeric_limits<double>::infinity(), nullptr);
    EXPECT_FALSE (analysePresetTags (infinite).sequencer);

    EXPECT_FALSE (analysePresetTags (juce::ValueTree()).sequencer);
}

TEST (PresetTags, LaneFlagsUseTheTolerance)
{
    // Pan rests at 0, and a step counts only beyond a small tolerance: 0.0002 sets the flag,
    // 0.00005 does not.
    EXPECT_TRUE (analysePresetTags (stateWithPan (0.0002f)).pan);
    EXPECT_FALSE (analysePresetTags (stateWithPan (0.00005f)).pan);
    EXPECT_FALSE (analysePresetTags (stateWithPan (0.0002f)).width);
    // The type is a single word chosen by rank. With no lane in use it is Gate, a used pan lane
    // makes it Pan, and an enabled sequencer outranks the lane, so pan 0.5 with the sequencer on
    // gives Phrase.
    EXPECT_EQ (presetTypeFromTags (stateWithPan (0.0002f)), "Pan");
    EXPECT_EQ (presetTypeFromTags (stateWithPan (0.0f)), "Gate");
    EXPECT_EQ (presetTypeFromTags (stateWithPan (0.5f, 1.0)), "Phrase");

    VolumePattern wide (16, "PAT 1");
    wide.widthSteps.set (3, 1.5f);
    EXPECT_TRUE (patternUsesWidthLane (wide.toValueTree()));
    EXPECT_FALSE (patternUsesPanLane (wide.toValueTree()));
}

TEST (PresetTags, MalformedNodesSetNothing)
{
    VolumePattern panned (16, "PAT 1");
    panned.panSteps.set (0, 1.0f);

    auto otherType = panned.toValueTree();
    // Same properties under another node type, so the type alone is the reason for refusing it.
    juce::ValueTree renamed ("Preset");
    renamed.copyPropertiesFrom (otherType, nullptr);

    auto noVolume = panned.toValueTree();
    // The volume lane can be stored as an array or as text, so both must go before the pattern
    // counts as having none.
    noVolume.removeProperty ("steps", nullptr);
    noVolume.removeProperty ("stepsCsv", nullptr);

    for (const auto& node : { renamed, noVolume, juce::ValueTree() })
    {
        EXPECT_FALSE (patternUsesPanLane (node));

        auto state = createDefaultPresetState();
        juce::ValueTree library ("PatternLibrary");
        // An invalid tree cannot be a child, so that round analyses an empty library. The other
        // nodes go in as copies, which leaves the originals without a parent.
        if (node.isValid())
            library.appendChild (node.createCopy(), nullptr);
        state.appendChild (library, nullptr);
        EXPECT_FALSE (analysePresetTags (state).pan);
    }
}

// Each flag comes from whichever well-formed pattern sets it, before or after
// the patterns that set the others; a lane's steps beyond the volume lane's
// length, and a pattern without a volume lane, set nothing.
TEST (PresetTags, EachLaneFlagFromAnyPattern)
{
    struct Use { int pattern; const char* csv; const char* text; };
    // The pitch text in pattern 1 holds sixteen zeros and then a 7. The volume lane has 16 steps,
    // so the 7 at index 16 lies past its end and is ignored. Pan is set by two patterns, and time
    // and grain by the last two, so flags must add up over the whole library.
    const Use uses[] = {
        { 0, "panStepsCsv", "0.5" },
        { 1, "pitchStepsCsv", "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7" },
        { 2, "widthStepsCsv", "1.5" },
        { 2, "panStepsCsv", "-0.5" },
        { 3, "stepsCsv", "" },
        { 3, "pitchStepsCsv", "5" },
        { 4, "timeStepsCsv", "0.8" },
        { 5, "grainStepsCsv", "0,0.3" },
    };

    auto state = createDefaultPresetState();
    juce::ValueTree library ("PatternLibrary");
    for (int i = 0; i < 6; ++i)
    {
        auto node = VolumePattern (16, "PAT " + juce::String (i + 1)).toValueTree();
        // With the arrays gone, the lanes can be read only from their text forms, which the rows
        // above then overwrite.
        for (const auto* array : { "steps", "widthSteps", "panSteps", "pitchSteps", "timeSteps", "grainSteps" })
            node.removeProperty (array, nullptr);
        for (const auto& use : uses)
            if (use.pattern == i)
                node.setProperty (use.csv, use.text, nullptr);
        library.appendChild (node, nullptr);
    }
    state.appendChild (library, nullptr);

    const auto tags = analysePresetTags (state);
    EXPECT_TRUE (tags.pan);
    EXPECT_TRUE (tags.width);
    EXPECT_FALSE (tags.pitch);
    EXPECT_TRUE (tags.time);
    EXPECT_TRUE (tags.grain);
}

TEST (PresetTags, FactoryTypesByIdCategory)
{
    // The part after the first dot usually decides, and its case matters: "Pan" gives no type.
    // Where a name holds two lanes, as in pan_width, the result is Width. For live and hybrid_max
    // the last part decides instead, so only some of their presets have a type.
    const std::pair<const char*, const char*> cases[] = {
        { "factory.default", "" },
        { "FACTORY.DEFAULT", "" },
        { "factory.live.hybrid", "" },
        { "factory.hybrid_max.opening", "Phrase" },
        { "factory.hybrid_max.other", "" },
        { "factory.trance.five", "Phrase" },
        { "factory.seq.step_chain", "Phrase" },
        { "factory.basic.quarter_anchor", "Gate" },
        { "factory.basic_extra.fine_swell", "Gate" },
        { "factory.live.gate", "Gate" },
        { "factory.seq_pan.panning_relay", "Pan" },
        { "factory.Pan.slow_orbit", "" },
        { "factory.seq_width.anything", "Width" },
        { "factory.pan_width.stereo_bloom", "Width" },
        { "factory.pitch.sub_relay", "Pitch" },
        { "factory.live.time", "Time" },
        { "factory.grain.veil", "Grain" },
        { "user.something", "" },
    };

    for (const auto& [id, type] : cases)
        EXPECT_EQ (factoryPresetType (id), juce::String (type)) << id;
}

TEST (PresetTags, BitsAndFavouriteIds)
{
    PresetTags all;
    all.sequencer = all.pan = all.width = all.pitch = all.time = all.grain = true;
    // Six flags are set but the mask is 31, which is 1 + 2 + 4 + 8 + 16: five bits. The time flag
    // has none, so time alone packs to 0 below.
    EXPECT_EQ (packPresetTagBits (all), 31);

    PresetTags timeOnly;
    timeOnly.time = true;
    EXPECT_EQ (packPresetTagBits (timeOnly), 0);

    // The default preset is refused even in capitals, so the id is compared without regard to
    // case.
    EXPECT_FALSE (isFavoritableId ("FACTORY.DEFAULT"));
    EXPECT_FALSE (isFavoritableId (""));
    EXPECT_TRUE (isFavoritableId ("factory.pan.fine_sweep"));
}

TEST (PresetTags, FactoryRecipes)
{
    FactoryPreset liveGate ("Live Gate", "factory.live.gate", "", 0, 1.0f);
    liveGate.liveRandom.enabled[0] = true;
    const auto none = computeFactoryPresetTags (liveGate);
    EXPECT_EQ (packPresetTagBits (none), 0);
    EXPECT_FALSE (none.time);

    FactoryPreset grainy ("Grainy", "factory.grain.x", "", 0, 1.0f);
    grainy.sequencerEnabled = true;
    grainy.liveRandom.enabled[5] = true;
    // The recipe stores no pattern nodes; its flags have to come from the lane entries and the
    // random switches. This lane leaves rest only at its second step, 0.3, so looking at the first
    // value would not be enough.
    grainy.lanes.push_back ({ 0, 2, juce::Array<float> ({ 0.0f, 0.3f }) });
    const auto tags = computeFactoryPresetTags (grainy);
    EXPECT_TRUE (tags.sequencer);
    EXPECT_TRUE (tags.pan);
    EXPECT_TRUE (tags.grain);
    EXPECT_FALSE (tags.width);
}
