/*
 * Checks how preset parameters are brought into one standard form and how they pass between a
 * state tree and a processor's live parameters. Helpers build trees in two layouts: PARAM children
 * that carry an id, and older children whose type name is the id. The table test follows single
 * values through the conversion, and the structure test looks at the order and content of the
 * whole tree. The last two tests apply and capture values through a bare processor, and use the
 * functions that read or set one entry. Stored values are normalised to the range 0 to 1.
 */
#include "Presets/PresetParameters.h"
#include "Processor/Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    // A void value leaves the "value" property out altogether, which is how the table makes its
    // missing value case.
    juce::ValueTree paramChild (const char* id, const juce::var& value)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty ("id", id, nullptr);
        if (! value.isVoid())
            child.setProperty ("value", value, nullptr);
        return child;
    }

    // The older layout has no "id" property: the parameter's name is the type of the child. The
    // same number can mean something else here than in a PARAM child.
    juce::ValueTree legacyChild (const char* id, const juce::var& value)
    {
        juce::ValueTree child (id);
        child.setProperty ("value", value, nullptr);
        return child;
    }

    // ValueTree is a handle to shared data, but the conversion puts a new tree into the variable
    // it is given. The result therefore lands in this function's own copy, and the caller's tree
    // keeps its old content.
    double canonicalValue (juce::ValueTree tree, const char* id)
    {
        canonicalisePresetParameters (tree);
        return readParameterNumber (tree, id);
    }

    // The child is shared, not copied, and a tree node can have one parent at a time, so a child
    // should be handed over once.
    juce::ValueTree treeWith (const juce::ValueTree& child)
    {
        juce::ValueTree tree ("PARAMETERS");
        tree.appendChild (child, nullptr);
        return tree;
    }

    // A bare processor that owns the 19 host parameters.
    struct ParameterHost : juce::AudioProcessor
    {
        // Building the state registers the parameters with this processor. That works in a member
        // initialiser because the AudioProcessor base is complete by then.
        juce::AudioProcessorValueTreeState state { *this, nullptr, "PARAMETERS", Parameters::createParameterLayout() };

        // AudioProcessor is abstract, so these need bodies. They do nothing, as the tests touch
        // the parameters alone.
        const juce::String getName() const override { return "host"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };
}

TEST (PresetParameters, CanonicalValues)
{
    struct Case
    {
        const char* what;
        juce::ValueTree child;
        const char* id;
        double expected;
    };

    // A missing or infinite swing falls back to 0.5, while text that is no number reads as 0. For
    // a four-way choice, a PARAM number above 1 is an index divided by 3, so 2.5 gives 0.8333, and
    // 1 is already the normalised last choice. In the older layout 1 is an index and gives 1/3.
    // Index 40 of a parameter that ends at 31 is held at 1. A switch is on above 0.5, not at it.
    // The huge negative volume gives 1, as binary data does, where clamping would have given 0.
    const Case cases[] = {
        { "swing above range", paramChild ("swing", 1.7), "swing", 1.0 },
        { "swing below range", paramChild ("swing", -3), "swing", 0.0 },
        { "swing missing value", paramChild ("swing", {}), "swing", 0.5 },
        { "swing text that is no number", paramChild ("swing", "abc"), "swing", 0.0 },
        { "swing as text", paramChild ("swing", "0.25"), "swing", 0.25 },
        { "swing infinite", paramChild ("swing", std::numeric_limits<double>::infinity()), "swing", 0.5 },
        { "swing exponent beyond an int", paramChild ("swing", "1e99999999999"), "swing", 0.5 },
        { "swing negative exponent beyond an int", paramChild ("swing", "5e-99999999999"), "swing", 0.0 },
        { "volume exponent beyond an int", paramChild ("global_volume", "-2.5E+00099999999999"), "global_volume", 1.0 },
        { "division as index 3", paramChild ("step_time_division", 3), "step_time_division", 1.0 },
        { "division as index 2.5", paramChild ("step_time_division", 2.5), "step_time_division", 2.5 / 3.0 },
        { "division 1 is the last choice", paramChild ("step_time_division", 1), "step_time_division", 1.0 },
        { "division 0.5 stays", paramChild ("step_time_division", 0.5), "step_time_division", 0.5 },
        { "legacy division 1 is index 1", legacyChild ("step_time_division", 1), "step_time_division", 1.0 / 3.0 },
        { "legacy division 0.5 stays", legacyChild ("step_time_division", 0.5), "step_time_division", 0.5 },
        { "legacy active pattern 31", legacyChild ("active_pattern", 31), "active_pattern", 1.0 },
        { "legacy active pattern 40", legacyChild ("active_pattern", 40), "active_pattern", 1.0 },
        { "sequencer 0.5 is off", paramChild ("step_sequencer_enabled", 0.5), "step_sequencer_enabled", 0.0 },
        { "sequencer 0.51 is on", paramChild ("step_sequencer_enabled", 0.51), "step_sequencer_enabled", 1.0 },
        { "sequencer as bool", paramChild ("step_sequencer_enabled", true), "step_sequencer_enabled", 1.0 },
        { "volume binary data", paramChild ("global_volume", juce::var (juce::MemoryBlock (4))), "global_volume", 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (canonicalValue (treeWith (c.child), c.id), c.expected, 1.0e-6) << c.what;
}

TEST (PresetParameters, CanonicalStructure)
{
    // The wrong root type, a repeated id, a PARAM without an id and two foreign children each
    // exercise one rule of the conversion.
    juce::ValueTree tree ("SomethingElse");
    tree.setProperty ("presetId", "user.x", nullptr);
    tree.setProperty ("presetPack", "User", nullptr);
    tree.appendChild (juce::ValueTree ("PatternLibrary"), nullptr);
    tree.appendChild (paramChild ("global_volume", 0.25), nullptr);
    tree.appendChild (paramChild ("global_volume", 0.75), nullptr);
    tree.appendChild (paramChild ("limiter_enabled", 1), nullptr);
    tree.appendChild (juce::ValueTree ("PARAM"), nullptr);
    tree.appendChild (juce::ValueTree ("Unknown"), nullptr);

    // This second handle shares its data with the tree, while the next line makes a deep copy.
    // Comparing the two afterwards shows whether the conversion wrote into the shared data.
    const auto original = tree;
    const auto before = original.createCopy();
    canonicalisePresetParameters (tree);

    EXPECT_TRUE (original.isEquivalentTo (before)); // the old tree is untouched
    EXPECT_EQ (tree.getType().toString(), "PARAMETERS");
    EXPECT_EQ (tree.getPropertyName (0).toString(), "presetId");
    EXPECT_EQ (tree.getPropertyName (1).toString(), "presetPack");
    // The two extra children are PatternLibrary and Unknown. The PARAM without an id is dropped,
    // and the second volume adds no child.
    ASSERT_EQ (tree.getNumChildren(), numPresetParameters + 2);

    for (int i = 0; i < numPresetParameters; ++i)
    {
        const auto child = tree.getChild (i);
        EXPECT_EQ (child.getType().toString(), "PARAM");
        EXPECT_EQ (child.getProperty ("id").toString(), juce::String (presetParameterTable[(size_t) i].id));
        // Values come out as doubles whatever type went in: limiter_enabled was given as the
        // integer 1.
        EXPECT_TRUE (child.getProperty ("value").isDouble());
    }

    EXPECT_DOUBLE_EQ ((double) tree.getChild (9).getProperty ("value"), 0.25); // first duplicate wins
    // Children that are no parameters follow the table's entries and keep their order among
    // themselves.
    EXPECT_EQ (tree.getChild (numPresetParameters).getType().toString(), "PatternLibrary");
    EXPECT_EQ (tree.getChild (numPresetParameters + 1).getType().toString(), "Unknown");

    // With no children at all, each parameter takes its default, so the result equals a freshly
    // made default state.
    juce::ValueTree empty ("PARAMETERS");
    canonicalisePresetParameters (empty);
    EXPECT_TRUE (empty.isEquivalentTo (createDefaultPresetState()));
}

TEST (PresetParameters, ApplyAndCapture)
{
    // The parameter state runs a JUCE timer, which needs the message manager. Declared before the
    // host, this object is destroyed after it.
    const juce::ScopedJuceInitialiser_GUI messageLoop;
    ParameterHost host;
    auto* swing = host.state.getParameter ("swing");
    auto* volume = host.state.getParameter ("global_volume");
    auto* division = host.state.getParameter ("step_time_division");
    ASSERT_NE (swing, nullptr);

    // Both values start away from what the tree would set, so the checks can tell a reset
    // parameter from one left alone.
    swing->setValueNotifyingHost (0.9f);
    volume->setValueNotifyingHost (0.3f);

    juce::ValueTree tree ("PARAMETERS");
    // Differs from the live value by 0.000005, half the 0.00001 below which nothing is written.
    // Had it been written, the check below would notice, as it allows just a few float steps.
    tree.appendChild (paramChild ("global_volume", 0.3 + 0.000005), nullptr);
    tree.appendChild (paramChild ("step_time_division", 3), nullptr);
    // A second volume entry: if the last one won, the volume would end at 0.9 and not stay at 0.3.
    tree.appendChild (paramChild ("global_volume", 0.9), nullptr);
    tree.appendChild (legacyChild ("swing", 0.1), nullptr); // not a PARAM: ignored

    applyPresetParameters (host.state, tree);

    EXPECT_FLOAT_EQ (swing->getValue(), 0.5f);  // missing: table default
    EXPECT_FLOAT_EQ (volume->getValue(), 0.3f); // within 0.00001: untouched
    EXPECT_FLOAT_EQ (division->getValue(), 1.0f);

    const auto captured = capturePresetParameters (host.state);
    ASSERT_EQ (captured.getNumChildren(), numPresetParameters);
    EXPECT_NEAR (readParameterNumber (captured, "swing"), 0.5, 1.0e-6);
    EXPECT_NEAR (readParameterNumber (captured, "global_volume"), 0.3, 1.0e-6);
    // A capture holds parameters alone. The preset's id, pack and other root properties have to be
    // added by whoever needs them.
    EXPECT_EQ (captured.getNumProperties(), 0);
}

TEST (PresetParameters, EntryHelpers)
{
    auto tree = createDefaultPresetState();

    // Setting a value clamps it to the range, so 4 is stored as 1.
    setParameterValue (tree, "swing", 4.0f);
    EXPECT_DOUBLE_EQ (readParameterNumber (tree, "swing"), 1.0);

    // An id the tree lacks is appended as a new child, and NaN is stored as 0 so that it never
    // reaches a saved state.
    setParameterValue (tree, "new_param", std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ (tree.getNumChildren(), numPresetParameters + 1);
    EXPECT_DOUBLE_EQ (readParameterNumber (tree, "new_param"), 0.0);

    // An index is divided by the number of choices less one: 2 of 4 gives 2/3.
    setChoiceParameter (tree, "step_time_division", 2, 4);
    EXPECT_NEAR (readParameterNumber (tree, "step_time_division"), 2.0 / 3.0, 1.0e-6);

    // Eight pattern numbers, one for each step, are divided by 31: the first gives 1 and the
    // third, which is 1, gives 1/31.
    setStepPatternParameters (tree, { 31, 0, 1, 2, 3, 4, 5, 6 });
    EXPECT_NEAR (readParameterNumber (tree, "step_pattern_0"), 1.0, 1.0e-6);
    EXPECT_NEAR (readParameterNumber (tree, "step_pattern_2"), 1.0 / 31.0, 1.0e-6);

    // An absent id is reported as NaN or as a void value, not as 0, so that it differs from a
    // stored zero. NaN equals nothing, itself included, so callers have to test for it with isnan.
    EXPECT_TRUE (std::isnan (readParameterNumber (tree, "missing")));
    EXPECT_TRUE (getParameterValue (tree, "missing").isVoid());

    // Reading works on the older layout without converting it first. The number comes back as
    // stored, with no index rule applied.
    const auto byType = treeWith (legacyChild ("swing", 0.7));
    EXPECT_DOUBLE_EQ (readParameterNumber (byType, "swing"), 0.7);
    EXPECT_TRUE (hasLegacyParameterChildren (byType));
    EXPECT_FALSE (hasLegacyParameterChildren (tree));
}
