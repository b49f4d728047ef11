/*
 * Checks the state trees made from factory recipes, and the functions that copy and rewrite such
 * trees. A tree holds identity properties at its root, PARAM children and a PatternLibrary child
 * with 32 pattern nodes; the helpers below read parameters and patterns back out of it. Recipe
 * lanes and live settings are followed from the catalogue into those nodes. Since trees and array
 * values in JUCE are shared by reference, several tests turn a tree into text before and after an
 * edit to prove that nothing else changed. Tests that edit a state work on a detached copy or on
 * the tree handed to them.
 */
#include "Patterns/PatternLanes.h"
#include "Patterns/PatternLibrary.h"
#include "Patterns/VolumePattern.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/FactoryPresetState.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetTags.h"
#include "Shared/ParameterIds.h"

#include <gtest/gtest.h>


namespace
{
    // Also serves as the first index past the end in the range test.
    constexpr int numFactoryPresets = 53;

    juce::ValueTree stateOf (int index)
    {
        return getFactoryPresetCatalogue().getPresetState (index);
    }

    // Finds a pattern by its index property, not by its position among the children, and returns
    // an invalid tree if there is none. The result refers to the node inside the given state, so
    // changing it changes that state.
    juce::ValueTree patternNode (const juce::ValueTree& state, int patternIndex)
    {
        for (const auto& child : state.getChildWithName ("PatternLibrary"))
            if (static_cast<int> (child.getProperty ("index", -1)) == patternIndex)
                return child;

        return {};
    }

    // Reads the node back through VolumePattern's own parser, so the tests compare parsed patterns
    // and do not depend on how the steps are stored.
    VolumePattern patternOf (const juce::ValueTree& state, int patternIndex)
    {
        return VolumePattern::fromValueTree (patternNode (state, patternIndex));
    }

    // Returns the stored parameter value, which for choices is scaled to 0 to 1: pattern 6 of 0 to
    // 31 reads as 6 / 31, not as 6.
    double parameter (const juce::ValueTree& state, const juce::String& id)
    {
        return static_cast<double> (getParameterValue (state, id));
    }

    // Every type, property (in order, arrays included) and child as text.
    juce::String dump (const juce::ValueTree& tree)
    {
        // The marker keeps an invalid tree distinguishable from a valid one that is merely empty.
        if (! tree.isValid())
            return "<invalid>";

        auto text = tree.getType().toString() + "{";

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            // JSON writes out array elements and puts quotes around text, so the dump shows an
            // edit inside an array and also tells the number 1 from the text "1".
            text << name.toString() << "=" << juce::JSON::toString (tree[name], true) << ";";
        }

        for (const auto& child : tree)
            text << dump (child);

        return text + "}";
    }

    void expectTagsEqual (const PresetTags& a, const PresetTags& b, const juce::String& context)
    {
        EXPECT_EQ (a.sequencer, b.sequencer) << context;
        EXPECT_EQ (a.pan, b.pan) << context;
        EXPECT_EQ (a.width, b.width) << context;
        EXPECT_EQ (a.pitch, b.pitch) << context;
        EXPECT_EQ (a.time, b.time) << context;
        EXPECT_EQ (a.grain, b.grain) << context;
    }
}

// Covers one step beyond each end and the most negative int. The answer must be an invalid tree,
// which callers can test for.
TEST (FactoryPresetState, IndicesOutsideTheCatalogueGiveInvalidTrees)
{
    EXPECT_FALSE (stateOf (-1).isValid());
    EXPECT_FALSE (stateOf (numFactoryPresets).isValid());
    EXPECT_FALSE (stateOf (std::numeric_limits<int>::min()).isValid());
}

TEST (FactoryPresetState, DefaultPresetTree)
{
    const auto state = stateOf (0);
    ASSERT_TRUE (state.isValid());
    EXPECT_TRUE (state.hasType ("PARAMETERS"));

    // Both the set of root properties and their order are fixed here; a new property needs an
    // entry at its place in this list and a higher count.
    const char* const rootKeys[] = { "presetName", "presetDescription", "presetVersion", "presetId", "presetPack",
                                     "presetType", "presetDisplayOrder", "presetDisplayId" };
    ASSERT_EQ (state.getNumProperties(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (state.getPropertyName (i).toString(), rootKeys[i]);

    EXPECT_EQ (state["presetName"].toString(), "Default");
    EXPECT_EQ (state["presetId"].toString(), "factory.default");
    EXPECT_EQ (state["presetType"].toString(), "");
    // The recipe's pack is empty for this preset; the state must name a pack anyway.
    EXPECT_EQ (state["presetPack"].toString(), "Factory");
    EXPECT_EQ (static_cast<int> (state["presetVersion"]), 1);
    EXPECT_EQ (static_cast<int> (state["presetDisplayOrder"]), 0);
    EXPECT_EQ (state["presetDisplayId"].toString(), "0");

    EXPECT_EQ (parameter (state, "step_sequencer_enabled"), 0.0);
    EXPECT_EQ (parameter (state, "active_pattern"), 0.0);
    EXPECT_EQ (parameter (state, "swing"), 0.5);
    EXPECT_EQ (parameter (state, "global_volume"), 1.0);
    // The recipe for this row asks for division 3, but the value is not carried over while the
    // sequencer is off.
    EXPECT_EQ (parameter (state, "step_time_division"), 0.0); // sequencer off: left at the default

    // Thirteen parameters come first and the pattern library is the last child. The positions are
    // checked because the library is fetched by number below.
    ASSERT_EQ (state.getNumChildren(), 14);
    for (int i = 0; i < 13; ++i)
        EXPECT_TRUE (state.getChild (i).hasType ("PARAM")) << i;

    const auto library = state.getChild (13);
    EXPECT_TRUE (library.hasType ("PatternLibrary"));
    EXPECT_EQ (static_cast<int> (library["version"]), 1);
    EXPECT_EQ (static_cast<int> (library["numPatterns"]), 32);
    ASSERT_EQ (library.getNumChildren(), 32);

    const PatternLibrary factory;
    for (int i = 0; i < 32; ++i)
    {
        // Position and index property agree in a freshly built tree, so either one finds the same
        // pattern.
        EXPECT_EQ (static_cast<int> (library.getChild (i)["index"]), i);
        EXPECT_TRUE (VolumePattern::fromValueTree (library.getChild (i)).equals (factory.getFactoryPattern (i))) << i;
    }
}

// The two sides take different routes: one analyses the finished tree, the other looks only at the
// recipe. If they disagree, a setting was lost or altered while the state was built, or the two
// sets of tag rules have drifted apart.
TEST (FactoryPresetState, TagsFromStateMatchTagsFromRecipe)
{
    auto& catalogue = getFactoryPresetCatalogue();

    for (int i = 0; i < numFactoryPresets; ++i)
        expectTagsEqual (analysePresetTags (stateOf (i)), computeFactoryPresetTags (catalogue.presets[(size_t) i]),
                         catalogue.ids[i]);
}

TEST (FactoryPresetState, EveryTreeCarriesItsCatalogueIdentity)
{
    auto& catalogue = getFactoryPresetCatalogue();

    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto state = stateOf (i);
        const auto& preset = catalogue.presets[(size_t) i];
        EXPECT_EQ (state["presetName"].toString(), catalogue.names[i]);
        EXPECT_EQ (state["presetId"].toString(), catalogue.ids[i]);
        EXPECT_EQ (state["presetDescription"].toString(), juce::String::fromUTF8 (preset.description));
        EXPECT_EQ (state["presetPack"].toString(), preset.pack.isEmpty() ? "Factory" : preset.pack);
        EXPECT_EQ (state["presetType"].toString(), factoryPresetType (catalogue.ids[i]));
        EXPECT_EQ (static_cast<int> (state["presetDisplayOrder"]), catalogue.displayOrders[i]);
        EXPECT_EQ (state["presetDisplayId"].toString(), catalogue.displayIds[i]);
        // Volume is stored as it is, not scaled like the choice parameters, so 0.98 in a recipe
        // reads back as 0.98.
        EXPECT_NEAR (parameter (state, "global_volume"), preset.globalVolume, 1.0e-7);
    }
}

TEST (FactoryPresetState, SequencerPresetParameters)
{
    const auto groove = stateOf (1);
    EXPECT_EQ (groove["presetPack"].toString(), "Trance");
    EXPECT_EQ (parameter (groove, "step_sequencer_enabled"), 1.0);
    EXPECT_EQ (parameter (groove, "step_time_division"), 0.0);
    EXPECT_NEAR (parameter (groove, "swing"), 0.52, 1.0e-6);

    const int steps[8] = { 1, 2, 1, 3, 4, 2, 5, 6 };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ (parameter (groove, ParameterIds::stepPattern[k]), static_cast<float> (steps[k]) / 31.0f) << k;

    // Cloud Steps: the active parameter follows the first step, the ramp stays on pattern 13.
    const auto cloud = stateOf (42);
    EXPECT_EQ (parameter (cloud, "active_pattern"), 6.0f / 31.0f);
    // Division 3 in the recipe is stored as 1.0, the top of the scaled range, while division 0 in
    // the groove above is stored as 0.0.
    EXPECT_EQ (parameter (cloud, "step_time_division"), 1.0);

    const auto rampPattern = patternOf (cloud, 13);
    ASSERT_EQ (rampPattern.grainSteps.size(), 16);
    // The ramp runs from 0.15 to 0.9 over 16 steps, or 0.05 per step; checking both ends shows it
    // arrived in the right direction.
    EXPECT_FLOAT_EQ (rampPattern.grainSteps[0], 0.15f);
    EXPECT_FLOAT_EQ (rampPattern.grainSteps[15], 0.9f);

    // Pattern 6 supplies the active parameter but must not receive the grain ramp as well.
    for (auto value : patternOf (cloud, 6).grainSteps)
        EXPECT_EQ (value, 0.0f);
}

TEST (FactoryPresetState, LaneOverridesReachThePatternNodes)
{
    {
        SCOPED_TRACE ("Slow Orbit");
        const auto pattern = patternOf (stateOf (15), 13);
        ASSERT_EQ (pattern.panSteps.size(), 16);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR (pattern.panSteps[i], -0.85 + i * 1.7 / 15.0, 1.0e-6) << i;
        // Worked by hand as a cross-check on the formula: -0.85 + 1.7 / 15 = -0.736667.
        EXPECT_NEAR (pattern.panSteps[1], -0.736667, 1.0e-6);
    }
    {
        SCOPED_TRACE ("Hole Walk");
        const auto state = stateOf (7);
        const auto pattern = patternOf (state, 19);
        ASSERT_EQ (pattern.panSteps.size(), 32);
        for (int i = 0; i < 32; ++i)
        {
            const float expected = (i == 4 || i == 8 || i == 13) ? -0.38f
                                 : (i == 16 || i == 18 || i == 23 || i == 27 || i == 30) ? 0.38f : 0.0f;
            EXPECT_FLOAT_EQ (pattern.panSteps[i], expected) << i;
        }
        // Tail B replaces the last eight volume steps of pattern 21.
        const auto tail = patternOf (state, 21);
        // The tail is one step off followed by seven on, so step 24 is 0 and steps 25 to 31 are 1.
        ASSERT_EQ (tail.steps.size(), 32);
        EXPECT_EQ (tail.steps[24], 0.0f);
        for (int i = 25; i < 32; ++i)
            EXPECT_EQ (tail.steps[i], 1.0f) << i;
    }
    {
        SCOPED_TRACE ("Accent Stabs: pitch rides the accents of pattern 8");
        const auto pattern = patternOf (stateOf (25), 8);
        // Pattern 8 is accented on steps 0, 4, 8 and 12, and only those steps are raised by 12.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ (pattern.pitchSteps[i], i % 4 == 0 ? 12.0f : 0.0f) << i;
    }
    {
        SCOPED_TRACE ("Fill Rush: the time ramp on 32 steps");
        // The same kind of ramp on a long pattern is divided into 31 intervals, about 0.0071 each,
        // so its end value must land on step 31 and not on step 15.
        const auto pattern = patternOf (stateOf (39), 31);
        ASSERT_EQ (pattern.timeSteps.size(), 32);
        EXPECT_FLOAT_EQ (pattern.timeSteps[0], 0.5f);
        EXPECT_FLOAT_EQ (pattern.timeSteps[31], 0.72f);
    }
}

TEST (FactoryPresetState, LivePresetsCarryLiveRandomOnPatternZeroOnly)
{
    auto& catalogue = getFactoryPresetCatalogue();
    const PatternLibrary factory;

    for (int row = 46; row < numFactoryPresets; ++row)
    {
        const auto state = stateOf (row);
        // This is a copy, so sanitising it leaves the catalogue alone. The state holds the
        // sanitised form, and 16 is the length of pattern 0, so the expectation has to go through
        // the same step before the comparison.
        auto expected = catalogue.presets[(size_t) row].liveRandom;
        expected.sanitise (16);

        const auto first = patternOf (state, 0);
        EXPECT_TRUE (first.liveRandom == expected) << row;
        EXPECT_FALSE (first.locked) << row;

        // Live settings belong to pattern 0; the other 31 patterns must keep what the factory
        // library gives them.
        for (int i = 1; i < 32; ++i)
            EXPECT_TRUE (patternOf (state, i).liveRandom == factory.getFactoryPattern (i).liveRandom) << row << " pattern " << i;
    }

    const auto melody = patternOf (stateOf (48), 0).liveRandom;
    EXPECT_TRUE (melody.enabled[PatternLanes::pitch]);
    EXPECT_EQ (melody.pitchIntervals, 3);
    EXPECT_EQ (melody.locked[PatternLanes::pitch], 1u);
}

TEST (FactoryPresetState, CachedTreesCannotBeChangedThroughWhatCallersGet)
{
    constexpr int index = 31; // Full Spectrum: every lane overridden
    // The text is taken before any edit. Holding on to a tree instead would not do, since it might
    // share data with the trees changed below.
    const auto reference = dump (stateOf (index));

    auto handed = stateOf (index);
    auto again = stateOf (index);
    // Comparing two ValueTree objects directly asks whether they refer to the same node, whereas
    // isEquivalentTo compares their content.
    EXPECT_NE (handed, again);                 // separate objects ...
    EXPECT_TRUE (handed.isEquivalentTo (again)); // ... with the same content

    // What a load or a comparison might do to the tree it was given.
    handed.setProperty ("presetName", "Changed", nullptr);
    handed.setProperty ("currentPresetSource", "user", nullptr);
    // This is a handle to the library inside the handed tree, so the edits below go straight into
    // that tree.
    auto library = handed.getChildWithName ("PatternLibrary");
    library.getChild (0).setProperty ("stepsCsv", "0,0,0", nullptr);
    // Copying a juce::var that holds an array copies only a reference to it. An ordinary tree copy
    // would therefore let the next edits reach the cached array, which is the case this test is
    // mainly about.
    auto* steps = library.getChild (16)["steps"].getArray();
    ASSERT_NE (steps, nullptr);
    steps->set (0, 0.25);     // in-place change of an array value
    steps->add (0.75);
    library.removeChild (5, nullptr);
    handed.removeChild (0, nullptr);
    canonicalisePresetParameters (handed);
    analysePresetTags (handed);
    writePresetPatternLane (handed, 20, PatternLanes::width, juce::Array<float> ());

    auto copyOfAgain = createDetachedCopy (again);
    // The copy made from the second tree is rewritten first and then that tree loses its patterns,
    // so neither a write to a derived copy nor a structural edit may reach the cache.
    writePresetPatternLane (copyOfAgain, 16, PatternLanes::volume, {});
    again.getChildWithName ("PatternLibrary").removeAllChildren (nullptr);

    EXPECT_EQ (dump (stateOf (index)), reference);

    const PatternLibrary factory;
    const auto& preset = getFactoryPresetCatalogue().presets[(size_t) index];
    // Builds the same preset directly, without asking the catalogue for its state, to show that
    // what is handed out still equals a newly made tree and not just its own earlier text.
    const auto fresh = createFactoryPresetState (preset, "Factory", factory, getFactoryPresetCatalogue().displayOrders[index],
                                                 getFactoryPresetCatalogue().displayIds[index]);
    EXPECT_TRUE (stateOf (index).isEquivalentTo (fresh));
}

TEST (FactoryPresetState, DetachedCopySharesNoArrays)
{
    juce::ValueTree tree ("A");
    tree.setProperty ("list", juce::Array<juce::var> { 1, 2 }, nullptr);
    tree.setProperty ("x", 3, nullptr);
    juce::ValueTree child ("B");
    child.setProperty ("list", juce::Array<juce::var> { 4 }, nullptr);
    tree.appendChild (child, nullptr);

    // The copy must have the same content and property order, yet own its arrays at the root and
    // in every child.
    auto copy = createDetachedCopy (tree);
    ASSERT_TRUE (copy.isEquivalentTo (tree));
    EXPECT_EQ (copy.getPropertyName (0).toString(), "list");
    EXPECT_EQ (copy.getPropertyName (1).toString(), "x");

    // One edit is made at each level. Had the arrays been shared, the original would show 9 at the
    // root and two elements in the child.
    copy["list"].getArray()->set (0, 9);
    copy.getChild (0)["list"].getArray()->add (5);
    EXPECT_EQ (static_cast<int> (tree["list"][0]), 1);
    EXPECT_EQ (tree.getChild (0)["list"].size(), 1);

    // Copying an invalid tree gives an invalid tree, not an empty valid one.
    EXPECT_FALSE (createDetachedCopy ({}).isValid());
}

//==============================================================================
TEST (FactoryPresetState, LaneWritesThatCannotApplyChangeNothing)
{
    const auto original = stateOf (0);
    const auto reference = dump (original);

    juce::Array<float> thirtyTwo;
    thirtyTwo.insertMultiple (0, 0.5f, 32);
    juce::Array<float> sixteen;
    sixteen.insertMultiple (0, 0.5f, 16);

    // One lane write that has to be refused; the text explains the reason in a failure message.
    struct Case
    {
        const char* what;
        int patternIndex;
        juce::Array<float> values;
    };

    const Case cases[] = {
        { "32 values on a 16-step pattern", 3, thirtyTwo },
        { "16 values on a 32-step pattern", 20, sixteen },
        { "no node with that index", 32, sixteen },
        { "negative index", -1, sixteen },
    };

    for (const auto& c : cases)
    {
        // Each case starts from its own copy, so a change made by one cannot spill into the next.
        auto state = createDetachedCopy (original);
        writePresetPatternLane (state, c.patternIndex, PatternLanes::pan, c.values);
        EXPECT_EQ (dump (state), reference) << c.what;
    }

    auto withoutLibrary = createDetachedCopy (original);
    // Without a library there is no node to write to, and neither writer may create one.
    withoutLibrary.removeChild (withoutLibrary.getChildWithName ("PatternLibrary"), nullptr);
    const auto bare = dump (withoutLibrary);
    writePresetPatternLane (withoutLibrary, 0, PatternLanes::pan, sixteen);
    writePresetPatternLiveRandom (withoutLibrary, 0, LiveRandomConfig());
    EXPECT_EQ (dump (withoutLibrary), bare);

    auto brokenNode = createDetachedCopy (original);
    // The node loses both of its step properties, leaving nothing to read a pattern from. The
    // writers must then leave the node as it is and not replace it with a default pattern.
    patternNode (brokenNode, 2).removeProperty ("steps", nullptr);
    patternNode (brokenNode, 2).removeProperty ("stepsCsv", nullptr);
    const auto broken = dump (brokenNode);
    writePresetPatternLane (brokenNode, 2, PatternLanes::pan, sixteen);
    writePresetPatternLiveRandom (brokenNode, 2, LiveRandomConfig());
    EXPECT_EQ (dump (brokenNode), broken);
}

TEST (FactoryPresetState, LaneWriteReplacesTheNodeInPlace)
{
    auto state = createDetachedCopy (stateOf (0));
    // The handle is taken before the write and used after it. The checks below work only if the
    // writer swaps the node within this same library.
    auto library = state.getChildWithName ("PatternLibrary");

    juce::Array<float> pitch;
    for (int i = 0; i < 16; ++i)
        pitch.add (i == 3 ? 2.5f : 20.0f);

    writePresetPatternLane (state, 4, PatternLanes::pitch, pitch);

    ASSERT_EQ (library.getNumChildren(), 32);
    const auto node = library.getChild (4);
    EXPECT_EQ (static_cast<int> (node["index"]), 4);
    // The index is not part of the pattern's own data. The writer adds it after the rebuilt
    // pattern, which is why it comes last, and without it the node could no longer be found by
    // patternNode.
    EXPECT_EQ (node.getPropertyName (node.getNumProperties() - 1).toString(), "index");

    const auto pattern = VolumePattern::fromValueTree (node);
    // The input was 2.5 here and 20 on the other steps, so this one value shows the rounding.
    EXPECT_EQ (pattern.pitchSteps[3], 3.0f);  // sanitised: rounded half away from zero
    EXPECT_EQ (pattern.pitchSteps[0], 12.0f); // and clamped
    // Names count from one, so index 4 is still "PAT 5" after the rewrite.
    EXPECT_EQ (pattern.name, "PAT 5");

    // An unknown lane still rewrites the node, sanitised, with no lane replaced.
    auto other = createDetachedCopy (stateOf (0));
    writePresetPatternLane (other, 7, 7, pitch);
    const auto rewritten = patternOf (other, 7);
    const PatternLibrary factory;
    // Equality with the factory pattern shows that the pitch values passed in were dropped
    // altogether.
    EXPECT_TRUE (rewritten.equals (factory.getFactoryPattern (7)));
    EXPECT_EQ (static_cast<int> (other.getChildWithName ("PatternLibrary").getChild (7)["index"]), 7);
}

TEST (FactoryPresetState, LiveRandomWriteSanitisesAndUnlocks)
{
    auto state = createDetachedCopy (stateOf (0));
    auto library = state.getChildWithName ("PatternLibrary");
    // The node is locked beforehand; otherwise the unlocked result below would prove nothing.
    library.getChild (20).setProperty ("locked", true, nullptr);

    LiveRandomConfig config;
    config.enabled[PatternLanes::width] = true;
    // The bounds are given the wrong way round and one lies below the range. After sanitising, -3
    // has become 0 and the pair is in order, so the result is 0 to 1.8.
    config.min[PatternLanes::width] = 1.8f;
    config.max[PatternLanes::width] = -3.0f;
    // 99 is above the limit and is expected to come back as 64.
    config.intervalBars = 99;
    config.locked[PatternLanes::width] = ~0ull;

    writePresetPatternLiveRandom (state, 20, config);

    const auto pattern = patternOf (state, 20);
    EXPECT_FALSE (pattern.locked);
    EXPECT_TRUE (pattern.liveRandom.enabled[PatternLanes::width]);
    EXPECT_EQ (pattern.liveRandom.min[PatternLanes::width], 0.0f);
    EXPECT_EQ (pattern.liveRandom.max[PatternLanes::width], 1.8f);
    EXPECT_EQ (pattern.liveRandom.intervalBars, 64);
    EXPECT_EQ (pattern.liveRandom.locked[PatternLanes::width], ~0ull); // 32 steps keep the whole mask
    // The live settings writer must also keep the index, just as the lane writer does.
    EXPECT_EQ (library.getChild (20)["index"].toString(), "20");
}
