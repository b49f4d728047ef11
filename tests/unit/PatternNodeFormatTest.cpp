/*
 * Checks how a VolumePattern is written to a juce::ValueTree and read back, straight from memory
 * and after a trip through XML text. The writer stores each lane twice, as an array and as
 * comma-separated text, and the tests set one form or the other to steer which of them the reader
 * takes. Small helpers build nodes, draw random patterns and compare results; the tests then go
 * from the writer to whole round trips, to the reader's handling of old or damaged nodes, and to
 * filling a PatternLibrary. The random engines have fixed seeds, so a failing case comes back on
 * each run.
 */
#include "Patterns/PatternLibrary.h"
#include "Patterns/PatternNodeFormat.h"
#include "Shared/ParameterIds.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace Keys = PatternNodeKeys;

namespace
{
    // The items keep their own var types, so one array can mix numbers, text and void values.
    juce::var arrayVar (std::initializer_list<juce::var> items)
    {
        return juce::Array<juce::var> (items);
    }

    // The reader rejects this node as it stands, so a test that expects a valid pattern must first
    // add a volume lane, as "steps" or "stepsCsv".
    juce::ValueTree patternNode()
    {
        return juce::ValueTree (Keys::patternType);
    }

    // XML attributes are plain text: numbers come back as strings and an array comes back as the
    // word "[Array]", which leaves the reader with only the Csv properties for the lanes.
    juce::ValueTree throughXml (const juce::ValueTree& node)
    {
        const auto xml = node.toXmlString();
        return juce::ValueTree::fromXml (xml);
    }

    void expectLane (const juce::Array<float>& lane, const std::vector<float>& expected, const char* what)
    {
        // An ASSERT in a helper leaves only the helper. A wrong size therefore skips the element
        // loop, which could index past the end, while the calling test carries on.
        ASSERT_EQ (lane.size(), (int) expected.size()) << what;
        for (int i = 0; i < lane.size(); ++i)
            EXPECT_FLOAT_EQ (lane[i], expected[(size_t) i]) << what << " step " << i;
    }

    // Each value is drawn from the shared engine, so adding, removing or reordering a draw changes
    // the rest of this pattern and all later ones from the same seed.
    VolumePattern randomPattern (std::mt19937& rng)
    {
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        const int steps = std::uniform_int_distribution<int> (1, 32) (rng);

        VolumePattern p (steps, "PAT " + juce::String (std::uniform_int_distribution<int> (1, 32) (rng)));
        p.locked = (rng() & 1) != 0;

        // Scales a draw between 0 and 1 to the lane's own range: for a lane from -1 to 1, a draw
        // of 0.25 gives -1 + 0.25 * 2 = -0.5.
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            for (auto& v : p.getLane (lane))
                v = PatternLanes::minimum[lane] + unit (rng) * (PatternLanes::maximum[lane] - PatternLanes::minimum[lane]);

        auto& lr = p.liveRandom;
        for (size_t lane = 0; lane < (size_t) PatternLanes::count; ++lane)
        {
            lr.enabled[lane] = (rng() & 1) != 0;
            const float range = PatternLanes::maximum[lane] - PatternLanes::minimum[lane];
            // The two ends are drawn independently and can come out reversed. The reader swaps
            // such a pair, so the exact comparison in the round trip relies on sanitise() having
            // put them in order first.
            lr.min[lane] = PatternLanes::minimum[lane] + unit (rng) * range;
            lr.max[lane] = PatternLanes::minimum[lane] + unit (rng) * range;
            // The engine yields 32 bits a call, so two draws fill the 64-bit mask. Bits beyond the
            // pattern's step count must be gone before comparing, because the reader cuts them
            // too.
            lr.locked[lane] = ((uint64_t) rng() << 32) | rng();
        }
        lr.intervalBars = std::uniform_int_distribution<int> (1, 64) (rng);
        lr.pitchIntervals = std::uniform_int_distribution<int> (0, 3) (rng);
        // Both smoothing ranges steer clear of 0.7, which the reader turns into 0: this one stays
        // at or below 0.6 and the next starts at 0.75. A draw near 0.7 would not survive the round
        // trip.
        lr.pitchSmoothing = unit (rng) * 0.6f;
        lr.timeSmoothing = 0.75f + unit (rng) * 0.25f;
        // Setting the top bit keeps the seed at 2147483648 or more, beyond a signed 32-bit
        // integer, so each pattern also tests that the seed is stored in a wider type.
        lr.seed = (uint32_t) rng() | 0x80000000u;

        // Has to come last. Pitch values were drawn as fractions but are written as whole numbers,
        // so without this step a written pattern would differ from its original.
        p.sanitise();
        return p;
    }

    // The tolerance applies to the float values only; names, lengths, flags, lock masks and seeds
    // must match exactly. Memory trips pass 0, and XML trips pass 1.0e-6 because text with six
    // decimals is off by up to 0.0000005.
    void expectClose (const VolumePattern& a, const VolumePattern& b, float tolerance)
    {
        EXPECT_EQ (a.name, b.name);
        EXPECT_EQ (a.locked, b.locked);
        EXPECT_EQ (a.length, b.length);
        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            // Checked before the loop because b is read at a's indexes. A mismatch returns from
            // the helper, so the live-random settings below are then not compared.
            ASSERT_EQ (a.getLane (lane).size(), b.getLane (lane).size()) << "lane " << lane;
            for (int i = 0; i < a.getLane (lane).size(); ++i)
                EXPECT_NEAR (a.getLane (lane)[i], b.getLane (lane)[i], tolerance) << "lane " << lane << " step " << i;
        }

        const auto& x = a.liveRandom;
        const auto& y = b.liveRandom;
        for (size_t lane = 0; lane < (size_t) PatternLanes::count; ++lane)
        {
            EXPECT_EQ (x.enabled[lane], y.enabled[lane]);
            EXPECT_NEAR (x.min[lane], y.min[lane], tolerance);
            EXPECT_NEAR (x.max[lane], y.max[lane], tolerance);
            EXPECT_EQ (x.locked[lane], y.locked[lane]);
        }
        EXPECT_EQ (x.intervalBars, y.intervalBars);
        EXPECT_EQ (x.pitchIntervals, y.pitchIntervals);
        EXPECT_NEAR (x.pitchSmoothing, y.pitchSmoothing, tolerance);
        EXPECT_NEAR (x.timeSmoothing, y.timeSmoothing, tolerance);
        EXPECT_EQ (x.seed, y.seed);
    }
}

// Property order is part of the format: it decides the attribute order in the XML, which the
// round-trip test compares as text. The names are spelled out instead of taken from Keys, so
// changing a key string fails here.
TEST (PatternNodeWriter, PropertiesInOrder)
{
    const auto node = VolumePattern (16, "PAT 3").toValueTree();
    const char* expected[] = { "name", "locked", "length", "steps", "widthSteps", "panSteps", "pitchSteps", "timeSteps",
                               "grainSteps", "stepsCsv", "widthStepsCsv", "panStepsCsv", "pitchStepsCsv", "timeStepsCsv",
                               "grainStepsCsv", "liveRandomEnabled", "liveRandomMin", "liveRandomMax", "liveRandomLocked",
                               "liveRandomEnabledCsv", "liveRandomMinCsv", "liveRandomMaxCsv", "liveRandomLockedCsv",
                               "liveRandomIntervalBars", "liveRandomPitchIntervals", "liveRandomPitchSmoothing",
                               "liveRandomTimeSmoothing", "liveRandomSeed", "version" };

    // Stops the test on a wrong count, so that the loop below compares exactly one property with
    // each expected name.
    ASSERT_EQ (node.getNumProperties(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (node.getPropertyName (i).toString(), expected[i]);
    EXPECT_TRUE (node.hasType ("Pattern"));
    EXPECT_EQ (node.getNumChildren(), 0);
    EXPECT_EQ ((int) node["version"], 9);
}

// The writer clamps and rounds the copies it stores and leaves the pattern alone, so out-of-range
// values are put straight into the lanes here without a call to sanitise().
TEST (PatternNodeWriter, TextsAndClampedCopies)
{
    VolumePattern p (16, "");
    // Leaves 12 volume steps while length still says 16. The writer stores both as they are, and
    // the reader further down goes by the 12 steps.
    p.steps.removeLast (4);
    p.steps.set (0, 1.5f);
    p.steps.set (1, 0.4f);
    p.panSteps.set (0, -0.25f);
    p.pitchSteps.set (0, 2.5f);
    p.pitchSteps.set (1, -2.5f);
    p.pitchSteps.set (2, 13.0f);
    p.liveRandom.enabled[1] = true;
    // Sets all 64 lock bits. As a signed 64-bit integer that is -1, which is how both the array
    // and the text show it.
    p.liveRandom.locked[0] = ~0ull;
    p.liveRandom.min[3] = -3.0f;
    // The largest 32-bit unsigned value. Kept in a plain int it would turn into -1, so the node
    // has to hold it as an int64.
    p.liveRandom.seed = 4294967295u;

    const auto node = p.toValueTree();
    EXPECT_EQ (node["name"].toString(), "Untitled");
    EXPECT_EQ ((int) node["length"], 16);
    EXPECT_EQ (node["steps"].size(), 12);
    EXPECT_EQ ((double) node["steps"][0], 1.0);
    EXPECT_TRUE (node["stepsCsv"].toString().startsWith ("1.000000,0.400000,1.000000,"));
    // Twelve tokens of eight characters, such as "1.000000", and eleven commas between them: 107
    // characters.
    EXPECT_EQ (node["stepsCsv"].toString().length(), 12 * 8 + 11);
    EXPECT_TRUE (node["panStepsCsv"].toString().startsWith ("-0.250000,0.000000,"));
    // The array form rounds halves away from zero, 2.5 to 3 and -2.5 to -3, and limits 13 to 12.
    EXPECT_EQ ((double) node["pitchSteps"][0], 3.0);
    EXPECT_EQ ((double) node["pitchSteps"][1], -3.0);
    EXPECT_EQ ((double) node["pitchSteps"][2], 12.0);
    // The text form treats halves differently from the array: 2.5 becomes 2 and -2.5 becomes -2.
    // The limit of 12 is the same, and pitch tokens have no decimals.
    EXPECT_TRUE (node["pitchStepsCsv"].toString().startsWith ("2,-2,12,0,"));
    EXPECT_EQ (node["timeStepsCsv"].toString().upToFirstOccurrenceOf (",", false, false), "0.500000");
    EXPECT_EQ (node["liveRandomEnabledCsv"].toString(), "0,1,0,0,0,0");
    // Unlike the pitch lane, live-random limits keep six decimals for pitch as well, as the fourth
    // token, -3.000000, shows.
    EXPECT_EQ (node["liveRandomMinCsv"].toString(), "0.000000,0.000000,-1.000000,-3.000000,0.000000,0.000000");
    EXPECT_EQ (node["liveRandomLockedCsv"].toString(), "-1,0,0,0,0,0");
    EXPECT_EQ ((juce::int64) node["liveRandomLocked"][0], (juce::int64) -1);
    EXPECT_EQ ((juce::int64) node["liveRandomSeed"], (juce::int64) 4294967295);
    EXPECT_EQ (p.steps[0], 1.5f) << "writing never changes the pattern";

    const auto read = VolumePattern::fromValueTree (node);
    EXPECT_EQ (read.length, 12);
    EXPECT_EQ (read.steps[0], 1.0f);

    // A lane without steps must still be written as an array, with empty text beside it, so that
    // both properties exist in each node.
    VolumePattern empty (4, "e");
    empty.grainSteps.clear();
    const auto emptyNode = empty.toValueTree();
    EXPECT_TRUE (emptyNode["grainSteps"].isArray());
    EXPECT_EQ (emptyNode["grainSteps"].size(), 0);
    EXPECT_EQ (emptyNode["grainStepsCsv"].toString(), "");
}

// The memory trip must be exact, since a double in the array holds a float without loss. The XML
// trip may lose digits once; after that the text has to stay the same.
TEST (PatternNodeRoundTrip, RandomPatternsThroughMemoryAndXml)
{
    std::mt19937 rng (1234);

    for (int n = 0; n < 200; ++n)
    {
        SCOPED_TRACE (n);
        const auto original = randomPattern (rng);
        const auto node = original.toValueTree();

        const auto fromMemory = VolumePattern::fromValueTree (node);
        expectClose (original, fromMemory, 0.0f);
        EXPECT_TRUE (fromMemory.equals (original));

        const auto parsed = throughXml (node);
        ASSERT_TRUE (parsed.isValid());
        // Proves that the arrays did not survive the XML, so the comparison below really tests the
        // text properties.
        EXPECT_EQ (parsed["steps"].toString(), "[Array]");

        const auto fromXml = VolumePattern::fromValueTree (parsed);
        expectClose (original, fromXml, 1.0e-6f);

        // Once through the text form, writing and reading again is byte for byte stable.
        EXPECT_EQ (fromXml.toValueTree().toXmlString(), parsed.toXmlString());
    }
}

// Takes all 32 slots through one parent tree, the way a whole plugin state holds them.
TEST (PatternNodeRoundTrip, LibraryThroughXml)
{
    PatternLibrary source;
    std::mt19937 rng (99);
    for (int slot = 0; slot < 32; ++slot)
        source.setPattern (slot, randomPattern (rng));

    juce::ValueTree state (StateKeys::parametersType);
    // Adds the library as a child of state, which is why the reader below is handed that child and
    // not the parsed root.
    source.toValueTree (state);
    const auto parsed = throughXml (state);

    PatternLibrary target;
    EXPECT_EQ (PatternNodeFormat::readLibrary (parsed.getChildWithName (Keys::libraryType), target), 32);

    for (int slot = 0; slot < 32; ++slot)
    {
        // The library stores live-random settings as given; the reader cuts lock bits to the step count.
        auto a = source.getPattern (slot);
        a.liveRandom.sanitise (a.length);
        const auto b = target.getPattern (slot);
        // The library names patterns after their slots: the random name given to slot 0 becomes
        // "PAT 1". expectClose() compares names as well, so the source must have renamed its
        // pattern in the same way.
        EXPECT_EQ (b.name, "PAT " + juce::String (slot + 1));
        expectClose (a, b, 1.0e-6f);
    }
}

TEST (PatternNodeReader, LaneTextParsing)
{
    struct Case { const char* text; std::vector<float> expected; };
    // The rows with enormous exponents check that these end as too large or too small:
    // 1e99999999999 is limited to 1, its negative to 0, and 5e-99999999999 becomes 0, while the
    // 0.5 after them is still read.
    const Case cases[] = {
        { "1, 0,,   ,0.5", { 1.0f, 0.0f, 0.5f } },
        { "abc,nan,inf,-inf,1e999,0.5x,-0.2,.25", { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f, 0.25f } },
        { "\"0.5\",1", { 0.0f, 1.0f } },
        { "1e99999999999,-1e99999999999,5e-99999999999,0.5", { 1.0f, 0.0f, 0.0f, 0.5f } },
        // Plain decimals take a shortcut; one other token sends the whole text the long way.
        { " 0.250000,\t0.75 ,\r\n.5,-0.000000,+1", { 0.25f, 0.75f, 0.5f, 0.0f, 1.0f } },
        { "0.25,0.75,\"1\",0.5", { 0.25f, 0.75f, 0.0f, 0.5f } },
        { "0.25,0.75,-,0.5", { 0.25f, 0.75f, 0.0f, 0.5f } },
        { ",,0.5 , ,1.,", { 0.5f, 1.0f } },
        { "0.25,1 0.5,0.75", { 0.25f, 1.0f, 0.75f } },
        { "0.25,0.5-,0.75", { 0.25f, 0.5f, 0.75f } },
    };

    for (const auto& c : cases)
    {
        auto node = patternNode();
        node.setProperty ("stepsCsv", c.text, nullptr);
        const auto p = VolumePattern::fromValueTree (node);
        expectLane (p.steps, c.expected, c.text);
        EXPECT_TRUE (p.isValid());
    }

    // The lanes of one node are resolved separately, but the volume lane sets the step count. Its
    // two steps cut the width text from three tokens to two, which also drops the 7.
    auto node = patternNode();
    node.setProperty ("steps", juce::Array<juce::var>(), nullptr);
    node.setProperty ("stepsCsv", "1,1", nullptr);
    node.setProperty ("widthStepsCsv", "0.5,garbage,7", nullptr);
    // Reading rounds halves away from zero, unlike the text writer, which turns 2.5 into 2.
    node.setProperty ("pitchStepsCsv", "2.5,-2.5", nullptr);
    const auto p = VolumePattern::fromValueTree (node);
    expectLane (p.steps, { 1.0f, 1.0f }, "empty array falls back to the text");
    expectLane (p.widthSteps, { 0.5f, 0.0f }, "width cut to the volume lane");
    expectLane (p.pitchSteps, { 3.0f, -3.0f }, "pitch halves away from zero");
}

// Nodes without a version, or with one below 9, hold time on another scale, which the reader
// converts as 0.5 - t / 2: 0 becomes 0.5, 0.5 becomes 0.25 and 1 becomes 0. From version 9 on,
// values are taken as stored, and a higher number such as 12 is accepted too.
TEST (PatternNodeReader, LegacyTimeScale)
{
    struct Case { juce::var version; bool csv; std::vector<float> expected; };
    const Case cases[] = {
        { juce::var(), false, { 0.5f, 0.25f, 0.0f } },
        { juce::var (8), false, { 0.5f, 0.25f, 0.0f } },
        { juce::var (8), true, { 0.5f, 0.25f, 0.0f } },
        { juce::var (9), false, { 0.0f, 0.5f, 1.0f } },
        { juce::var (12), true, { 0.0f, 0.5f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        auto node = patternNode();
        node.setProperty ("steps", arrayVar ({ 1, 1, 1 }), nullptr);
        if (c.csv)
            node.setProperty ("timeStepsCsv", "0,0.5,1", nullptr);
        else
            node.setProperty ("timeSteps", arrayVar ({ 0.0, 0.5, 1.0 }), nullptr);
        // A void version stands for a missing property, so nothing is set for it.
        if (! c.version.isVoid())
            node.setProperty ("version", c.version, nullptr);

        expectLane (VolumePattern::fromValueTree (node).timeSteps, c.expected, c.version.toString().toRawUTF8());
    }

    auto node = patternNode();
    node.setProperty ("steps", arrayVar ({ 1, 1, 1, 1 }), nullptr);
    // For time, an empty array still counts as present: the text is ignored and the lane gets its
    // default of 0.5. The volume lane does the opposite and falls back to its text. Version 9
    // rules out the scale conversion as the source of the 0.5.
    node.setProperty ("timeSteps", juce::Array<juce::var>(), nullptr);
    node.setProperty ("timeStepsCsv", "0.1,0.1", nullptr);
    node.setProperty ("version", 9, nullptr);
    expectLane (VolumePattern::fromValueTree (node).timeSteps, { 0.5f, 0.5f, 0.5f, 0.5f }, "empty time array wins");
}

// Covers the single-value settings: each is limited to its range, and text that is not a number
// ends at the lowest allowed value.
TEST (PatternNodeReader, LiveRandomScalars)
{
    struct Case { const char* key; juce::var value; float smoothing; };
    // A smoothing of 0.7 reads as 0, with a small margin around it: 0.70005 is still caught, while
    // 0.71 is kept. Other values are limited to 0 to 1, so 1.4 becomes 1 and -0.2 becomes 0.
    const Case smoothingCases[] = {
        { "liveRandomPitchSmoothing", 0.7, 0.0f },
        { "liveRandomPitchSmoothing", 0.70005, 0.0f },
        { "liveRandomPitchSmoothing", 0.71, 0.71f },
        { "liveRandomPitchSmoothing", 1.4, 1.0f },
        { "liveRandomPitchSmoothing", -0.2, 0.0f },
        { "liveRandomPitchSmoothing", "garbage", 0.0f },
        { "liveRandomPitchSmoothing", "1e99999999999", 1.0f },
        { "liveRandomTimeSmoothing", "3e-99999999999", 0.0f },
        { "liveRandomTimeSmoothing", 0.7, 0.0f },
        { "liveRandomTimeSmoothing", 0.3, 0.3f },
    };

    for (const auto& c : smoothingCases)
    {
        auto node = patternNode();
        // One step is enough to make the node readable; without a volume lane the pattern would be
        // invalid and the setting could not be tested.
        node.setProperty ("stepsCsv", "1", nullptr);
        node.setProperty (c.key, c.value, nullptr);
        const auto lr = VolumePattern::fromValueTree (node).liveRandom;
        const bool pitch = juce::String (c.key).contains ("Pitch");
        EXPECT_FLOAT_EQ (pitch ? lr.pitchSmoothing : lr.timeSmoothing, c.smoothing) << c.key << " " << c.value.toString();
        // The smoothing that was not set must stay at its default of 0, which would expose a
        // mix-up of the two keys.
        EXPECT_EQ (pitch ? lr.timeSmoothing : lr.pitchSmoothing, 0.0f);
    }

    struct SeedCase { juce::var value; uint32_t seed; };
    // Only the low 32 bits of the seed count: 4294967296 is 2^32 and gives 0, and 4294967301 is 5
    // more and gives 5. Digits stored as text give the same seed as the number.
    const SeedCase seedCases[] = {
        { (juce::int64) 4294967295LL, 4294967295u },
        { (juce::int64) 4294967296LL, 0u },
        { "4294967295", 4294967295u },
        { (juce::int64) 4294967301LL, 5u },
        { "junk", 0u },
    };

    for (const auto& c : seedCases)
    {
        auto node = patternNode();
        node.setProperty ("stepsCsv", "1", nullptr);
        node.setProperty ("liveRandomSeed", c.value, nullptr);
        EXPECT_EQ (VolumePattern::fromValueTree (node).liveRandom.seed, c.seed) << c.value.toString();
        EXPECT_EQ (VolumePattern::fromValueTree (throughXml (node)).liveRandom.seed, c.seed);
    }

    // The same node is used twice, each setProperty() replacing the earlier value. Bars are
    // limited to 1 to 64 and pitch intervals to 0 to 3, so "abc" ends at 1 bar and 9 at 3.
    auto node = patternNode();
    node.setProperty ("stepsCsv", "1,1", nullptr);
    node.setProperty ("liveRandomIntervalBars", 100, nullptr);
    node.setProperty ("liveRandomPitchIntervals", -4, nullptr);
    auto lr = VolumePattern::fromValueTree (node).liveRandom;
    EXPECT_EQ (lr.intervalBars, 64);
    EXPECT_EQ (lr.pitchIntervals, 0);

    node.setProperty ("liveRandomIntervalBars", "abc", nullptr);
    node.setProperty ("liveRandomPitchIntervals", 9, nullptr);
    lr = VolumePattern::fromValueTree (node).liveRandom;
    EXPECT_EQ (lr.intervalBars, 1);
    EXPECT_EQ (lr.pitchIntervals, 3);
}

// Array and text are merged element by element. The enabled array covers lanes 0 to 2, and lanes 3
// to 5 come from the text tokens 1, 0 and 7, where any number but 0 means on.
TEST (PatternNodeReader, LiveRandomLanesPreferArraysPerElement)
{
    auto node = patternNode();
    node.setProperty ("stepsCsv", "1,1,1,1", nullptr);
    node.setProperty ("liveRandomEnabled", arrayVar ({ true, false, true }), nullptr);
    node.setProperty ("liveRandomEnabledCsv", "0,0,0,1,0,7", nullptr);
    // This is what an array looks like after XML. It is a string and not an array, so the text
    // beside it is used.
    node.setProperty ("liveRandomMin", "[Array]", nullptr);
    node.setProperty ("liveRandomMinCsv", "0.5,0.25", nullptr);
    // Lane 0 gets the pair 0.5 and 0.1, which is swapped. In lane 1, "junk" reads as 0 against a
    // minimum of 0.25, so that pair is swapped as well.
    node.setProperty ("liveRandomMaxCsv", "0.1,junk", nullptr);
    // With four steps only the low four bits remain, so -1 becomes 0xf, while 3 already fits and
    // stays.
    node.setProperty ("liveRandomLockedCsv", "-1,3,abc,,", nullptr);

    const auto lr = VolumePattern::fromValueTree (node).liveRandom;
    const bool expectedEnabled[] = { true, false, true, true, false, true };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (lr.enabled[i], expectedEnabled[i]) << i;

    EXPECT_FLOAT_EQ (lr.min[0], 0.1f) << "a reversed pair is swapped";
    EXPECT_FLOAT_EQ (lr.max[0], 0.5f);
    EXPECT_FLOAT_EQ (lr.min[1], 0.0f) << "junk reads as 0";
    EXPECT_FLOAT_EQ (lr.max[1], 0.25f);
    EXPECT_FLOAT_EQ (lr.min[3], -12.0f) << "missing tokens keep the defaults";
    EXPECT_EQ (lr.locked[0], 0xfull) << "masks cut to the step count";
    EXPECT_EQ (lr.locked[1], 3ull);
    EXPECT_EQ (lr.locked[2], 0ull);
}

// Only "PAT" followed by nothing but digits and spaces is tidied, losing extra spaces and leading
// zeros. Any other name stays as written, and an empty or missing one becomes "Untitled".
TEST (PatternNodeReader, NamesAndLockFlag)
{
    struct Case { juce::var name; const char* expected; };
    const Case cases[] = {
        { "PAT 007", "PAT 7" }, { "PAT 12 ", "PAT 12" }, { "PAT  5", "PAT 5" }, { "PAT 000", "PAT 0" },
        { "PAT 1a", "PAT 1a" }, { "PAT ", "PAT " }, { "", "Untitled" }, { juce::var(), "Untitled" },
        { "Groove", "Groove" },
    };

    for (const auto& c : cases)
    {
        auto node = patternNode();
        node.setProperty ("stepsCsv", "1", nullptr);
        if (! c.name.isVoid())
            node.setProperty ("name", c.name, nullptr);
        EXPECT_EQ (VolumePattern::fromValueTree (node).name, c.expected) << c.name.toString();
    }

    auto node = patternNode();
    node.setProperty ("stepsCsv", "1", nullptr);
    EXPECT_FALSE (VolumePattern::fromValueTree (node).locked);
    node.setProperty ("locked", true, nullptr);
    // After XML the flag is text and no longer a bool, and must still read as true.
    EXPECT_TRUE (VolumePattern::fromValueTree (throughXml (node)).locked);
}

// The stored length of 4 is ignored. The 40 volume steps are cut to the maximum of 32, and each
// other lane is cut or filled with its own default to match: 1 for width, 0 for grain and 0.5 for
// time.
TEST (PatternNodeReader, LaneSizesFollowTheVolumeLane)
{
    auto node = patternNode();
    juce::Array<juce::var> forty;
    for (int i = 0; i < 40; ++i)
        forty.add (i % 2);
    node.setProperty ("steps", forty, nullptr);
    node.setProperty ("length", 4, nullptr);
    node.setProperty ("widthSteps", arrayVar ({ 3.0, 0.5 }), nullptr);
    node.setProperty ("grainStepsCsv", "0.25", nullptr);
    node.setProperty ("panSteps", forty, nullptr);

    const auto p = VolumePattern::fromValueTree (node);
    ASSERT_TRUE (p.isValid());
    EXPECT_EQ (p.length, 32);
    EXPECT_EQ (p.widthSteps[0], 2.0f);
    EXPECT_EQ (p.widthSteps[1], 0.5f);
    EXPECT_EQ (p.widthSteps[2], 1.0f);
    EXPECT_EQ (p.grainSteps[0], 0.25f);
    EXPECT_EQ (p.grainSteps[31], 0.0f);
    EXPECT_EQ (p.timeSteps[31], 0.5f);
    EXPECT_EQ (p.panSteps.size(), 32);

    // NaN fails each comparison, so a plain limit check would let it through. The reader replaces
    // it by lane: 0 for volume and 1 for width.
    auto nanNode = patternNode();
    nanNode.setProperty ("steps", arrayVar ({ std::numeric_limits<double>::quiet_NaN(), 1.0 }), nullptr);
    nanNode.setProperty ("widthSteps", arrayVar ({ std::numeric_limits<double>::quiet_NaN() }), nullptr);
    const auto q = VolumePattern::fromValueTree (nanNode);
    EXPECT_EQ (q.steps[0], 0.0f);
    EXPECT_EQ (q.widthSteps[0], 1.0f);
}

// Without a usable volume lane or the right node type, the reader returns an empty pattern of
// length 0 named "Invalid", so callers have to check isValid() before using it.
TEST (PatternNodeReader, InvalidNodes)
{
    // The node has good steps, so only its type can be the reason for the rejection.
    auto withSteps = [] (const char* type)
    {
        juce::ValueTree node (type);
        node.setProperty ("stepsCsv", "1,1", nullptr);
        return node;
    };

    // Separators and blanks alone give no tokens, which counts as having no steps.
    auto emptyText = patternNode();
    emptyText.setProperty ("stepsCsv", " , ,,", nullptr);

    auto emptyArray = patternNode();
    emptyArray.setProperty ("steps", juce::Array<juce::var>(), nullptr);

    const juce::ValueTree cases[] = { withSteps ("Preset"), patternNode(), emptyText, emptyArray, juce::ValueTree() };

    for (const auto& node : cases)
    {
        const auto p = VolumePattern::fromValueTree (node);
        EXPECT_FALSE (p.isValid());
        EXPECT_EQ (p.length, 0);
        EXPECT_EQ (p.name, "Invalid");
        EXPECT_TRUE (p.steps.isEmpty());
    }
}

// Starts from valid random nodes and damages a few properties in each, so good and bad values meet
// in one node. The result must be either the invalid pattern or one that already keeps all the
// rules.
TEST (PatternNodeReader, GarbagePropertiesNeverGiveAMalformedPattern)
{
    std::mt19937 rng (7);
    const char* keys[] = { "name", "locked", "length", "steps", "widthSteps", "panSteps", "pitchSteps", "timeSteps",
                           "grainSteps", "stepsCsv", "widthStepsCsv", "panStepsCsv", "pitchStepsCsv", "timeStepsCsv",
                           "grainStepsCsv", "liveRandomEnabled", "liveRandomMin", "liveRandomMax", "liveRandomLocked",
                           "liveRandomEnabledCsv", "liveRandomMinCsv", "liveRandomMaxCsv", "liveRandomLockedCsv",
                           "liveRandomIntervalBars", "liveRandomPitchIntervals", "liveRandomPitchSmoothing",
                           "liveRandomTimeSmoothing", "liveRandomSeed", "version" };
    // Includes numbers at or beyond the limits of 64-bit integers and of float, such as 1.0e39, as
    // well as NaN, infinity and arrays of mixed types.
    const juce::var values[] = { juce::var(), "", "[Array]", ",,,", "1e999,-1e999,nan", "-9223372036854775808",
                                 "18446744073709551616", 1.0e300, -1.0e300, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), (juce::int64) -1, 12345, true,
                                 arrayVar ({ "x", juce::var(), 1.0e39, -5 }), arrayVar ({}), "PAT 99999999999999999999" };

    for (int n = 0; n < 3000; ++n)
    {
        auto node = randomPattern (rng).toValueTree();
        const int edits = std::uniform_int_distribution<int> (1, 8) (rng);
        for (int e = 0; e < edits; ++e)
        {
            const auto* key = keys[rng() % std::size (keys)];
            // One edit in four removes the property, so missing values are tested as well as wrong
            // ones.
            if (rng() % 4 == 0)
                node.removeProperty (key, nullptr);
            else
                node.setProperty (key, values[rng() % std::size (values)], nullptr);
        }

        // The same damage is read twice, because the arrays are used in memory while only the text
        // remains after XML.
        for (const auto& candidate : { node, throughXml (node) })
        {
            const auto p = VolumePattern::fromValueTree (candidate);
            // Damage to the volume lane can make the whole node unreadable, which is an accepted
            // result as long as it is the standard invalid pattern.
            if (! p.isValid())
            {
                EXPECT_EQ (p.name, "Invalid");
                continue;
            }

            for (int lane = 0; lane < PatternLanes::count; ++lane)
                for (float v : p.getLane (lane))
                    ASSERT_TRUE (v >= PatternLanes::minimum[lane] && v <= PatternLanes::maximum[lane]) << lane << " " << v;

            auto repaired = p;
            // Must change nothing, which shows that the reader has already applied the rules that
            // sanitise() enforces.
            repaired.sanitise();
            EXPECT_TRUE (repaired.equals (p)) << "a read pattern is already well formed";
        }
    }
}

// A slot takes the first child that claims it by index, and otherwise the child at that position.
// Slot 3 gets 0.2, the first claim; slot 2 gets 0.3 by position; slot 1 gets 0.7 by claim, and
// slot 6 gets the same child by position.
TEST (PatternLibraryNodeReader, ChoosesByIndexThenPosition)
{
    // The volume level serves as a label that shows which child ended up in which slot. A void
    // index leaves the property out.
    auto patternWith = [] (float volume, juce::var index)
    {
        VolumePattern p (16, "x");
        p.steps.fill (volume);
        auto node = p.toValueTree();
        if (! index.isVoid())
            node.setProperty ("index", index, nullptr);
        return node;
    };

    juce::ValueTree library (Keys::libraryType);
    library.appendChild (patternWith (0.1f, juce::var()), nullptr); // position 0
    library.appendChild (patternWith (0.2f, 3), nullptr);           // position 1, claims 3
    library.appendChild (patternWith (0.3f, 3), nullptr);           // position 2, second claim of 3
    library.appendChild (patternWith (0.4f, 40), nullptr);          // position 3: index out of range
    library.appendChild (juce::ValueTree ("Preset"), nullptr);      // position 4: wrong type
    auto invalid = patternNode();
    invalid.setProperty ("index", 5, nullptr);
    library.appendChild (invalid, nullptr);                         // claims 5 but unusable
    library.appendChild (patternWith (0.7f, 1), nullptr);           // position 6, claims 1

    PatternLibrary target;
    // Slots 4 and 5 have no usable child, so their contents are kept here to show that a failed
    // read leaves them untouched.
    const auto before4 = target.getPattern (4);
    const auto before5 = target.getPattern (5);
    // Counts the slots filled, which are 0, 1, 2, 3 and 6, and not the children: one child filled
    // two slots, and the one with index 40 filled none.
    EXPECT_EQ (PatternNodeFormat::readLibrary (library, target), 5);

    EXPECT_FLOAT_EQ (target.getPattern (0).steps[0], 0.1f);
    EXPECT_FLOAT_EQ (target.getPattern (1).steps[0], 0.7f);
    EXPECT_FLOAT_EQ (target.getPattern (2).steps[0], 0.3f);
    EXPECT_FLOAT_EQ (target.getPattern (3).steps[0], 0.2f);
    EXPECT_TRUE (target.getPattern (4).equals (before4));
    EXPECT_TRUE (target.getPattern (5).equals (before5));
    EXPECT_FLOAT_EQ (target.getPattern (6).steps[0], 0.7f);
    // The stored name "x" gives way to the slot's own name. Slot 7 had no child and keeps the name
    // it had.
    EXPECT_EQ (target.getPattern (6).name, "PAT 7");
    EXPECT_EQ (target.getPattern (7).name, "PAT 8");
}
