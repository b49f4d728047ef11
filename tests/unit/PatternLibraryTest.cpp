/*
 * Checks PatternLibrary without a processor around it, beginning with its 32 factory patterns
 * against a hand-written table. The other tests follow a pattern through setPattern, which
 * normalises it, names it after its slot and makes a snapshot that the audio side sees only after
 * commitSnapshots. They also cover the working and saved copies, the written ValueTree node, and
 * the sharing of equal patterns between libraries. Slots outside 0 to 31 must read as a neutral
 * error pattern or a flat snapshot and must ignore writes.
 */
#include "Patterns/FactoryPatterns.h"
#include "Patterns/MakeLaneSnapshot.h"
#include "Patterns/PatternLibrary.h"
#include "Patterns/PatternSlotBank.h"
#include "Shared/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // The volume lanes as the factory table writes them: digits are 0 or 1.
    std::vector<float> digits (const std::string& text, int times = 1)
    {
        std::vector<float> lane;
        for (int t = 0; t < times; ++t)
            for (char c : text)
                lane.push_back (c == '1' ? 1.0f : 0.0f);
        return lane;
    }

    // Repeats the whole cell, so cell ({ 0.5f, 1 }, 8) gives 16 steps: 0.5, 1, 0.5, 1 and so on.
    std::vector<float> cell (std::vector<float> values, int times)
    {
        std::vector<float> lane;
        for (int t = 0; t < times; ++t)
            lane.insert (lane.end(), values.begin(), values.end());
        return lane;
    }

    // Takes a plain function pointer, so the lambdas in the table can't capture anything; f
    // receives the step index, counted from 0.
    std::vector<float> ramp (int steps, float (*f) (int))
    {
        std::vector<float> lane;
        for (int i = 0; i < steps; ++i)
            lane.push_back (f (i));
        return lane;
    }

    // The size of volume doubles as the row's step count, which the golden test checks against the
    // slot.
    struct FactoryRow
    {
        const char* displayName;
        std::vector<float> volume;
    };

    // Rows are in slot order: the first 16 have 16 steps and the other 16 have 32. Lengths come
    // from text times repeats, such as "1000" four times for 16 steps or "11111000" four times for
    // 32.
    std::vector<FactoryRow> factoryTable()
    {
        return {
            { "FLAT", digits ("1", 16) },
            { "GATE 1/4", digits ("1000", 4) },
            { "GATE 1/8", digits ("10", 8) },
            { "GATE OFFBEAT", digits ("01", 8) },
            { "GATE 3:1", digits ("1110", 4) },
            { "GATE 2:2", digits ("1100", 4) },
            { "SOFT 1/4", cell ({ 0.4f, 1, 1, 1 }, 4) },
            { "SOFT 1/8", cell ({ 0.4f, 1 }, 8) },
            { "ACCENT BEATS", cell ({ 1, 0.55f, 0.35f, 0.55f }, 4) },
            { "ACCENT OFFBEAT", cell ({ 0.5f, 1 }, 8) },
            { "STUTTER BURST", cell ({ 1, 0.6f, 0.3f, 0.6f, 0, 0, 0, 0 }, 2) },
            { "DOUBLE HIT", digits ("11000000", 2) },
            { "STAIR UP", ramp (16, [] (int i) { return (float) i / 15.0f; }) },
            { "STAIR DOWN", ramp (16, [] (int i) { return 1.0f - (float) i / 15.0f; }) },
            { "SWELL", ramp (16, [] (int i) { return (float) std::abs (i - 8) / 8.0f; }) },
            { "BUILD", digits ("1000101011001111") },
            { "TRANCE A", digits ("1101101101101011", 2) },
            { "TRANCE B", digits ("1011011010110110", 2) },
            { "TRANCE C", digits ("1110111011101010", 2) },
            { "GATE 3:3:2", digits ("1101101011011010", 2) },
            { "GATE 1/16", digits ("10", 16) },
            { "GATE 3:1 FAST", digits ("1110", 8) },
            { "GATE 5:3", digits ("11111000", 4) },
            { "BEAT + UPBEAT", cell ({ 1, 0, 0, 0, 0.6f, 0, 0, 0 }, 4) },
            { "EUCLID 5/32", digits ("10000010000001000001000001000000") },
            { "EUCLID 7/32", digits ("10000100010000100010000100010000") },
            { "EUCLID 9/32", digits ("10001001000100100010010001001000") },
            { "EUCLID 11/32", digits ("10010010010010010010010010010100") },
            { "FINE STAIR UP", ramp (32, [] (int i) { return (float) i / 31.0f; }) },
            { "FINE SWELL", ramp (32, [] (int i) { return (float) std::abs (i - 16) / 16.0f; }) },
            { "BREAK", digits ("1111111100001111", 2) },
            { "LAST BEAT FILL", digits ("1111111111111010", 2) },
        };
    }

    // equals does not look at the name: the pattern has to be called Error and still equal one
    // named x.
    void expectNeutral16Error (const VolumePattern& p)
    {
        EXPECT_EQ (p.name, "Error");
        EXPECT_EQ (p.length, 16);
        EXPECT_TRUE (p.equals (VolumePattern (16, "x")));
    }

    // Expects the neutral value of each lane on all 32 steps, whereas the error pattern for the
    // same slot has only 16.
    void expectFlat (const LaneSnapshot& s)
    {
        EXPECT_EQ (s.stepCount, 32);
        for (int i = 0; i < 32; ++i)
        {
            EXPECT_EQ (s.gate[i], 1.0f);
            EXPECT_EQ (s.width[i], 1.0f);
            EXPECT_EQ (s.pan[i], 0.0f);
            EXPECT_EQ (s.pitch[i], 0.0f);
            EXPECT_EQ (s.time[i], 0.5f);
            EXPECT_EQ (s.grain[i], 0.0f);
        }
    }
}

// Compares each factory slot with its table row, then checks that the working, saved and snapshot
// copies of a new library start from the same values.
TEST (FactoryPatterns, GoldenTable)
{
    const auto table = factoryTable();
    ASSERT_EQ (table.size(), 32u);
    PatternLibrary library;

    for (int index = 0; index < 32; ++index)
    {
        SCOPED_TRACE ("slot " + std::to_string (index + 1));
        const auto& row = table[(size_t) index];
        const auto& p = library.getFactoryPattern (index);
        const int expectedSteps = index < 16 ? 16 : 32;

        EXPECT_STREQ (factoryPatternName (index), row.displayName);
        // The pattern itself carries the slot name, such as PAT 1; the descriptive name comes from
        // factoryPatternName.
        EXPECT_EQ (p.name, "PAT " + juce::String (index + 1));
        EXPECT_FALSE (p.locked);
        // These have to end the test on failure, because the loop below indexes up to
        // expectedSteps.
        ASSERT_EQ (row.volume.size(), (size_t) expectedSteps);
        ASSERT_TRUE (p.isValidForCount (expectedSteps));

        for (int i = 0; i < expectedSteps; ++i)
        {
            EXPECT_EQ (p.steps[i], row.volume[(size_t) i]) << "step " << i;
            EXPECT_EQ (p.widthSteps[i], 1.0f);
            EXPECT_EQ (p.panSteps[i], 0.0f);
            EXPECT_EQ (p.pitchSteps[i], 0.0f);
            EXPECT_EQ (p.timeSteps[i], 0.5f);
            EXPECT_EQ (p.grainSteps[i], 0.0f);
        }

        // One bit per step: 0x1111 sets bits 0, 4, 8 and 12 for 16 steps, and 0x01010101 sets bits
        // 0, 8, 16 and 24 for 32. Both lock four evenly spaced steps; slot 0 locks none.
        const uint64_t expectedMask = index == 0 ? 0 : (expectedSteps == 16 ? 0x1111ull : 0x01010101ull);
        LiveRandomConfig expectedConfig;
        expectedConfig.locked[0] = expectedMask;
        EXPECT_TRUE (p.liveRandom == expectedConfig);

        VolumePattern working, saved;
        library.getPatternWithSaved (index, working, saved);
        EXPECT_TRUE (working.equals (p));
        EXPECT_TRUE (saved.equals (p));
        EXPECT_EQ (working.name, p.name);

        // No commit has run yet, so the audio side's snapshot has to be filled by construction
        // alone.
        for (const LaneSnapshot* s : { &library.getSnapshot (index), &library.getCurrentSnapshot (index) })
        {
            EXPECT_EQ (s->stepCount, expectedSteps);
            for (int i = 0; i < expectedSteps; ++i)
                EXPECT_EQ (s->gate[i], row.volume[(size_t) i]);
        }
    }
}

TEST (FactoryPatterns, RampEndpointsAndNamesOutsideTheTable)
{
    PatternLibrary library;
    // The swell is |i - 8| / 8, so its last step is 7 / 8 = 0.875, and the fine one ends at |31 -
    // 16| / 16 = 0.9375; neither climbs all the way back to 1. The fine stair does reach it, with
    // 31 / 31.
    EXPECT_FLOAT_EQ (library.getFactoryPattern (14).steps[15], 0.875f);
    EXPECT_FLOAT_EQ (library.getFactoryPattern (29).steps[31], 0.9375f);
    EXPECT_EQ (library.getFactoryPattern (28).steps[31], 1.0f);

    // An index outside the table has to give an empty string; a null pointer would fail this
    // comparison.
    for (int index : { -1, 32, 1000, std::numeric_limits<int>::min() })
        EXPECT_STREQ (factoryPatternName (index), "") << index;
}

TEST (PatternLibrary, FactoryPatternsStayAfterEditsAndMailboxesStartFilled)
{
    PatternLibrary library;
    VolumePattern edit (16, "x");
    edit.steps.fill (0.25f);
    library.setPattern (1, edit);
    library.markAllSaved();

    // Slot 1 is 1000 repeated, so step 1 is 0 in the factory pattern and 0.25 after the edit.
    // Neither the store nor marking it saved may reach the factory copy.
    EXPECT_EQ (library.getFactoryPattern (1).steps[1], 0.0f);
    EXPECT_EQ (library.getPattern (1).steps[1], 0.25f);

    // Every buffer of an untouched slot holds the factory snapshot: commits alone never expose a flat one.
    for (int round = 0; round < 3; ++round)
    {
        library.commitSnapshots();
        // Slot 3 starts 0, 1; a flat snapshot would read 1 on step 0.
        EXPECT_EQ (library.getCurrentSnapshot (3).gate[0], 0.0f);
        EXPECT_EQ (library.getCurrentSnapshot (3).gate[1], 1.0f);
    }
}

TEST (PatternLibrary, OutOfRangeSlotsReadErrorAndIgnoreWrites)
{
    PatternLibrary library;
    // Copies of all slots, to show at the end that no rejected write landed in a valid one.
    std::vector<VolumePattern> before;
    for (int s = 0; s < 32; ++s)
        before.push_back (library.getPattern (s));

    for (int slot : { -1, 32, 1000, std::numeric_limits<int>::min() })
    {
        SCOPED_TRACE (slot);
        expectNeutral16Error (library.getPattern (slot));
        expectNeutral16Error (library.getFactoryPattern (slot));

        // Both start with 32 steps and other names, so a call that left its outputs untouched
        // would fail the checks.
        VolumePattern working (32, "w"), saved (32, "s");
        library.getPatternWithSaved (slot, working, saved);
        expectNeutral16Error (working);
        expectNeutral16Error (saved);

        // Silent on purpose: if this write reached the fallback snapshot, expectFlat would see 0
        // in place of 1.
        VolumePattern silent (16, "x");
        silent.steps.fill (0.0f);
        library.setPattern (slot, silent);

        expectFlat (library.getSnapshot (slot));
        expectFlat (library.getCurrentSnapshot (slot));
        // The two sides fall back to separate flat snapshots and don't share one object.
        EXPECT_NE (&library.getSnapshot (slot), &library.getCurrentSnapshot (slot));
    }

    // Brings forward any snapshot that a wrongly accepted write had queued, so the loop below
    // would see it.
    library.commitSnapshots();
    for (int s = 0; s < 32; ++s)
    {
        const auto p = library.getPattern (s);
        EXPECT_TRUE (p.equals (before[(size_t) s]));
        EXPECT_EQ (p.name, before[(size_t) s].name);
        EXPECT_EQ (library.getCurrentSnapshot (s).gate[0], before[(size_t) s].steps[0]);
    }
}

TEST (PatternLibrary, SetPatternNormalises)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    // length and laneSize are separate, so a pattern can claim a length its lanes don't have.
    // Lanes are numbered as the rows use them: 0 volume, 1 width, 2 pan, 3 pitch, 4 time and 5
    // grain. expected is what the stored pattern must hold at step.
    struct Case
    {
        const char* what;
        int length;
        int laneSize;
        int lane;
        int step;
        float value;
        int expectedLength;
        float expected;
    };

    // Step counts go to 16 or 32, whichever is nearer, and 24, halfway between, goes down. The
    // infinite width and pan and the NaN time become their lane's neutral value, but a NaN volume
    // becomes 0, which is silence and not the neutral 1. Pitch is rounded to whole numbers with
    // halves away from zero, so -2.5 gives -3, and values beyond a lane's range are clamped.
    const Case cases[] = {
        { "24 steps cut to 16", 24, 24, 0, 15, 0.7f, 16, 0.7f },
        { "40 steps cut to 32", 40, 40, 0, 31, 0.3f, 32, 0.3f },
        { "25 steps snapped to 32", 25, 25, 0, 3, 0.2f, 32, 0.2f },
        { "25 steps padded with silent steps", 25, 25, 0, 30, 0.2f, 32, 0.0f },
        { "length 0 to 16", 0, 16, 0, 3, 0.2f, 16, 0.2f },
        { "infinite width to 1", 16, 16, 1, 5, inf, 16, 1.0f },
        { "NaN time to 0.5", 16, 16, 4, 2, nan, 16, 0.5f },
        { "NaN volume to 0", 16, 16, 0, 2, nan, 16, 0.0f },
        { "negative infinite pan to 0", 16, 16, 2, 2, -inf, 16, 0.0f },
        { "pitch 7.6 to 8", 16, 16, 3, 0, 7.6f, 16, 8.0f },
        { "pitch -2.5 to -3", 16, 16, 3, 0, -2.5f, 16, -3.0f },
        { "pitch 30 to 12", 32, 32, 3, 0, 30.0f, 32, 12.0f },
        { "grain 1.5 to 1", 16, 16, 5, 0, 1.5f, 16, 1.0f },
        { "width 2.5 to 2", 16, 16, 1, 0, 2.5f, 16, 2.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternLibrary library;
        VolumePattern p (16, "Untitled");
        // Fills every lane up to laneSize with neutral values, so that only the step under test
        // stands out.
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            while (p.getLane (lane).size() < c.laneSize)
                p.getLane (lane).add (PatternLanes::neutral[lane]);
        p.length = c.length;
        // In the padding case step 30 lies beyond a lane of 25, where Array::set appends the value
        // instead. It lands at index 25, past the claimed length, so the 0 expected at step 30 is
        // a padded step.
        p.getLane (c.lane).set (c.step, c.value);
        library.setPattern (6, p);

        const auto stored = library.getPattern (6);
        EXPECT_EQ (stored.name, "PAT 7");
        EXPECT_TRUE (stored.isValidForCount (c.expectedLength));
        EXPECT_EQ (stored.getLane (c.lane)[c.step], c.expected);
    }
}

TEST (PatternLibrary, ShortPatternsPaddedWithSilentSteps)
{
    PatternLibrary library;
    VolumePattern eight; // 8 neutral steps
    // Width now has 5 steps and the other lanes 8, so each lane has to be filled up from its own
    // length.
    eight.widthSteps.removeLast (3);
    library.setPattern (0, eight);

    const auto stored = library.getPattern (0);
    ASSERT_TRUE (stored.isValidForCount (16));
    for (int i = 0; i < 16; ++i)
    {
        // Padding is silent through the volume lane alone; width and time get their neutral
        // values.
        EXPECT_EQ (stored.steps[i], i < 8 ? 1.0f : 0.0f) << i;
        EXPECT_EQ (stored.widthSteps[i], 1.0f);
        EXPECT_EQ (stored.timeSteps[i], 0.5f);
    }

    const auto& snapshot = library.getSnapshot (0);
    EXPECT_EQ (snapshot.stepCount, 16);
    EXPECT_EQ (snapshot.gate[7], 1.0f);
    EXPECT_EQ (snapshot.gate[8], 0.0f);
}

TEST (PatternLibrary, SetPatternSanitisesLiveRandomForTheStoredCountAndKeepsTheLock)
{
    PatternLibrary library;
    // 20 steps are stored as 16, and the live random settings have to be cut to that stored count,
    // not to the 20 they came with.
    VolumePattern p (20, "mine");
    p.locked = true;
    p.liveRandom.enabled[2] = true;
    p.liveRandom.intervalBars = 0;
    p.liveRandom.min[0] = 0.8f;
    p.liveRandom.max[0] = 0.2f;
    p.liveRandom.locked[3] = 0xfffff; // steps 0 to 19
    p.liveRandom.seed = 77;
    library.setPattern (31, p);

    // The expected settings come from sanitise itself, so the literal checks below pin its
    // results: 0xfffff loses bits 16 to 19 and becomes 0xffff, and an interval of 0 becomes 1.
    auto expected = p.liveRandom;
    expected.sanitise (16);
    const auto stored = library.getPattern (31);
    EXPECT_EQ (stored.name, "PAT 32");
    EXPECT_TRUE (stored.locked);
    EXPECT_TRUE (stored.liveRandom == expected);
    EXPECT_EQ (stored.liveRandom.locked[3], 0xffffu);
    EXPECT_EQ (stored.liveRandom.intervalBars, 1);
    EXPECT_EQ (stored.liveRandom.seed, 77u);
}

TEST (PatternLibrary, SnapshotsReachTheAudioSideAtCommit)
{
    PatternLibrary library;
    VolumePattern p (32, "x");
    p.steps.fill (0.5f);
    p.pitchSteps.set (4, 7.6f);
    library.setPattern (2, p);

    // getSnapshot shows a store at once, while getCurrentSnapshot keeps the old one until
    // commitSnapshots. Here the old one is the factory pattern, with 1 on step 0.
    EXPECT_EQ (library.getSnapshot (2).gate[0], 0.5f);
    EXPECT_EQ (library.getSnapshot (2).pitch[4], 8.0f);
    EXPECT_EQ (library.getSnapshot (2).stepCount, 32);
    EXPECT_EQ (library.getCurrentSnapshot (2).gate[0], 1.0f) << "not current before the next block";

    library.commitSnapshots();
    EXPECT_EQ (library.getCurrentSnapshot (2).gate[0], 0.5f);

    // Two stores without a commit between them: the later one replaces the earlier, so the audio
    // side goes from 0.5 straight to 0.2.
    p.steps.fill (0.1f);
    library.setPattern (2, p);
    p.steps.fill (0.2f);
    library.setPattern (2, p);
    library.commitSnapshots();
    EXPECT_EQ (library.getCurrentSnapshot (2).gate[0], 0.2f) << "the block after two writes reads the second";
}

TEST (PatternLibrary, WorkingAndSavedDifferUntilMarkedSaved)
{
    PatternLibrary library;
    auto p = library.getPattern (4);
    // Slot 4 starts with a full step, so writing 0 there is a real change.
    p.steps.set (0, 0.0f);
    library.setPattern (4, p);

    VolumePattern working, saved;
    library.getPatternWithSaved (4, working, saved);
    EXPECT_TRUE (working.differsFrom (saved));

    // From here on the edit is also the saved pattern; the factory pattern is a third copy and
    // still has 1 on step 0.
    library.markAllSaved();
    library.getPatternWithSaved (4, working, saved);
    EXPECT_FALSE (working.differsFrom (saved));
    EXPECT_TRUE (working.equals (saved));
    EXPECT_TRUE (library.getFactoryPattern (4).differsFrom (saved));
}

TEST (PatternLibrary, ToValueTreeAppendsLibraryNodeLast)
{
    PatternLibrary library;
    juce::ValueTree parent (StateKeys::parametersType);
    // A child that is already there, so finding the library node at index 1 of 2 proves it was
    // appended and replaced nothing.
    parent.appendChild (juce::ValueTree ("Other"), nullptr);
    library.toValueTree (parent);

    ASSERT_EQ (parent.getNumChildren(), 2);
    const auto node = parent.getChild (1);
    EXPECT_TRUE (node.hasType (PatternNodeKeys::libraryType));
    EXPECT_EQ ((int) node.getProperty (PatternNodeKeys::version), 1);
    EXPECT_EQ ((int) node.getProperty (PatternNodeKeys::numPatterns), 32);
    ASSERT_EQ (node.getNumChildren(), 32);

    for (int slot = 0; slot < 32; ++slot)
    {
        const auto child = node.getChild (slot);
        EXPECT_EQ ((int) child.getProperty (PatternNodeKeys::index), slot);
        // Reading each child back checks its content as a whole, and that the children stand in
        // slot order.
        EXPECT_TRUE (VolumePattern::fromValueTree (child).equals (library.getPattern (slot)));
    }
}

// Storing what a slot holds (a preset or state on the same patterns) writes
// nothing new: the written node, shared with other instances, and the audio
// thread's snapshot stay; a pattern that differs in a single bit does not.
TEST (PatternLibrary, StoringThePatternASlotHoldsKeepsItsNodeAndSnapshot)
{
    PatternLibrary library;
    juce::ValueTree node;
    // Keeping the node and the snapshot's address lets the checks below compare identity and not
    // just values.
    const auto serial = library.getWrittenNode (node);
    const auto* snapshot = &library.getSnapshot (5);

    library.setPattern (5, library.getPattern (5));
    juce::ValueTree again;
    EXPECT_EQ (library.getWrittenNode (again), serial);
    // ValueTree equality asks whether both refer to the same underlying node, so equal contents
    // alone would not pass.
    EXPECT_EQ (again, node) << "the same node, not a copy";
    EXPECT_EQ (&library.getSnapshot (5), snapshot) << "no new snapshot";

    auto nudged = library.getPattern (5);
    // The neighbouring float towards zero is the smallest possible change: 1.0 becomes about
    // 0.99999994. It is in range, so normalising leaves it alone and the store has to notice it.
    nudged.widthSteps.set (3, std::nextafter (nudged.widthSteps[3], 0.0f));
    library.setPattern (5, nudged);
    juce::ValueTree changed;
    EXPECT_NE (library.getWrittenNode (changed), serial);
    EXPECT_NE (&library.getSnapshot (5), snapshot);
    EXPECT_TRUE (VolumePattern::fromValueTree (changed.getChild (5)).equals (nudged));
}

// Instances on the same preset share its patterns: a store in one must never
// reach another library, nor a slot bank that plays the shared pattern.
TEST (PatternLibrary, LibrariesStoringOnePatternShareItAndAStoreChangesOnlyItsOwnSlot)
{
    auto mine = VolumePattern (16, "mine");
    mine.widthSteps.set (2, 5.0f); // out of range: stored clamped
    mine.pitchSteps.set (1, 3.4f);

    PatternLibrary first, second;
    first.setPattern (4, mine);
    second.setPattern (4, mine);
    const auto shared = first.getSharedPattern (4);
    ASSERT_NE (shared, nullptr);
    // Both stores normalise to the same pattern and the libraries then hold one object, so this
    // compares addresses.
    EXPECT_EQ (second.getSharedPattern (4), shared);
    EXPECT_EQ (shared->name, "PAT 5");
    EXPECT_EQ (shared->widthSteps[2], 2.0f);
    EXPECT_EQ (shared->pitchSteps[1], 3.0f);
    EXPECT_EQ (first.getSharedPattern (32), nullptr);

    PatternSlotBank bank;
    bank.replacePattern (4, second.getSharedPattern (4));

    // other is a separate copy, so editing it leaves the shared object alone; the store then gives
    // only the first library a new pattern for slot 4.
    auto other = first.getPattern (4);
    other.steps.set (0, 0.25f);
    first.setPattern (4, other);

    EXPECT_EQ (first.getPattern (4).steps[0], 0.25f);
    // shared still refers to the pattern from before the store, which makes it the reference for
    // both the second library and the bank.
    EXPECT_TRUE (second.getPattern (4).equals (*shared)) << "the other library keeps what it stored";
    EXPECT_EQ (second.getPattern (4).steps[0], mine.steps[0]);
    EXPECT_TRUE (bank.getLivePattern (4).equals (*shared)) << "the bank keeps what it was given";
    EXPECT_EQ (makeLaneSnapshot (second.getPattern (4)).gate[0], second.getSnapshot (4).gate[0]);
}

TEST (NormalizeLibraryPattern, CountsFollowSnapping)
{
    const std::pair<int, int> cases[] = { { 16, 16 }, { 32, 32 }, { 33, 32 }, { 17, 16 }, { 24, 16 }, { 25, 32 },
                                          { 31, 32 }, { 1, 16 }, { 0, 16 }, { -4, 16 }, { 1000, 32 } };

    for (auto [length, expected] : cases)
    {
        VolumePattern p (8, "n");
        // The lanes keep their 8 steps while length claims something else, so both have to be
        // corrected before the pattern is valid for the expected count.
        p.length = length;
        normalizeLibraryPattern (p);
        EXPECT_TRUE (p.isValidForCount (expected)) << length;
        // Normalising keeps the name; the slot name is given by setPattern.
        EXPECT_EQ (p.name, "n");
    }
}
