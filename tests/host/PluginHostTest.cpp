/*
 * Loads the built plug-in as a host would and checks what it presents: its parameter list, its
 * channel layouts and its name. The parameters are compared by position with a fixed table, so
 * adding, removing or moving one means changing the table as well. The last test repeats the whole
 * life of an instance, from loading through a few blocks to destruction.
 */
#include "HostTestSupport.h"

TRELLUM_HOST_TEST_ENVIRONMENT;

namespace
{
    // One row of the parameter list as the host should see it.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        // Normalised to 0..1, not in the parameter's own units: 0 for a pattern means PAT 1.
        float defaultValue;
        const char* minText;
        const char* maxText;
        bool automatable;
    };

    // The order is part of the check, since row i is matched with the host's parameter i.
    const ExpectedParameter expectedParameters[] = {
        { "active_pattern", "Active Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_0", "Step 1 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_1", "Step 2 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_2", "Step 3 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_3", "Step 4 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_4", "Step 5 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_5", "Step 6 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_6", "Step 7 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "step_pattern_7", "Step 8 Pattern", 0.0f, "PAT 1", "PAT 32", false },
        { "global_volume", "Global Mix", 1.0f, "0.00", "1.00", true },
        { "swing", "Global Swing", 0.5f, "0.000", "1.000", true },
        { "step_time_division", "Step Time Division", 0.0f, "Pattern", "1/8 Pattern", false },
        { "step_sequencer_enabled", "Step Sequencer Enabled", 0.0f, "Off", "On", false },
        { "sidechain_enabled", "Sidechain Enabled", 0.0f, "Off", "On", true },
        { "sidechain_rate", "Sidechain Rate", 2.0f / 3.0f, "1/1", "1/8", false },
        { "sidechain_amount", "Sidechain Amount", 1.0f, "0.00", "1.00", true },
        { "limiter_enabled", "Limiter Enabled", 1.0f, "Off", "On", true },
        { "global_bypass", "Global Bypass", 0.0f, "Off", "On", true },
        { "sequencer_live_enabled", "Sequencer Live Shuffle", 0.0f, "Off", "On", false },
    };
}

TEST (PluginHost, ExposesTheNineteenParametersInOrder)
{
    auto session = loadBuiltPlugin();
    ASSERT_NE (session, nullptr);
    const auto parameters = session->listParameters();

    // The wrapper appends its own host bypass after the processor's parameters.
    ASSERT_EQ (parameters.size(), std::size (expectedParameters) + 1);
    // The size was asserted above, so indexing both lists by i stays in range.
    for (size_t i = 0; i < std::size (expectedParameters); ++i)
    {
        const auto& expected = expectedParameters[i];
        const auto& actual = parameters[i];
        SCOPED_TRACE (expected.id);
        // The host sees a VST3 id derived from the string id, so renaming a string id breaks this
        // line even if the visible name stays.
        EXPECT_EQ (actual.id, HostSession::vst3IdFor (expected.id));
        EXPECT_EQ (actual.name, expected.name);
        EXPECT_NEAR (actual.defaultValue, expected.defaultValue, 1.0e-6f);
        EXPECT_EQ (actual.minText, expected.minText);
        EXPECT_EQ (actual.maxText, expected.maxText);
        EXPECT_EQ (actual.automatable, expected.automatable);
    }
    EXPECT_EQ (parameters.back().name, "Bypass");
}

TEST (PluginHost, IsAStereoEffectByDefault)
{
    // No setChannels call here: the layout must be the one the plug-in starts with.
    auto session = loadBuiltPlugin();
    ASSERT_NE (session, nullptr);
    auto& plugin = session->plugin();
    EXPECT_EQ (plugin.getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin.getTotalNumOutputChannels(), 2);
    EXPECT_FALSE (plugin.acceptsMidi());
    EXPECT_FALSE (plugin.producesMidi());
    EXPECT_EQ (plugin.getName(), "Trellum");
}

TEST (PluginHost, AcceptsMatchingMonoAndStereoLayoutsOnly)
{
    auto session = loadBuiltPlugin();
    ASSERT_NE (session, nullptr);
    struct Case { int in, out; bool accepted; };
    // All four cases run on the same session, so the mixed layouts are tried after both matching
    // ones have been accepted.
    for (const auto c : { Case { 1, 1, true }, Case { 2, 2, true }, Case { 1, 2, false }, Case { 2, 1, false } })
    {
        SCOPED_TRACE (juce::String (c.in) + " in, " + juce::String (c.out) + " out");
        EXPECT_EQ (session->setChannels (c.in, c.out), c.accepted);
    }
}

// Nothing is asserted about the audio; the test passes if each instance loads and runs without a
// crash. A session is destroyed at the end of its round, before the next one loads.
TEST (PluginHost, FiftyInstancesCreatedRunAndDestroyed)
{
    juce::AudioBuffer<float> buffer (2, 256);
    for (int i = 0; i < 50; ++i)
    {
        auto session = loadBuiltPlugin();
        ASSERT_NE (session, nullptr);
        session->prepare (48000.0, 256);
        // Eight blocks of 256 are 2048 samples, about 43 ms at 48 kHz.
        for (int block = 0; block < 8; ++block)
        {
            // The same buffer goes through every block and instance, so it is cleared of earlier
            // contents before a single impulse is put in the left channel.
            buffer.clear();
            buffer.setSample (0, 0, 0.5f);
            session->processBlock (buffer);
        }
    }
}
