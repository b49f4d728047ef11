/*
 * Pins down how a VolumePattern is built, repaired, resized and compared. A pattern keeps parallel
 * lanes of step values that should match its length, plus a live random config with one lock mask
 * per lane, where bit i stands for step i. Three operations change the size in different ways:
 * snapStepCount only pads or cuts, sanitise also repairs values, and setStepCount resamples lanes
 * and masks together. The comparisons differ in strictness too: equals works on raw values within
 * a tolerance, while isEquivalentTo first brings values into range.
 */
#include "Patterns/VolumePattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    juce::Array<float> laneOf (std::initializer_list<float> values)
    {
        return juce::Array<float> (values);
    }

    // Lays the cell end to end, so { 0, 1 } taken 16 times fills a 32-step lane.
    juce::Array<float> repeated (std::vector<float> cell, int times)
    {
        juce::Array<float> lane;
        for (int t = 0; t < times; ++t)
            for (float v : cell)
                lane.add (v);
        return lane;
    }

    // The size is asserted first so that the loop cannot index past expected. A failed ASSERT
    // leaves only this helper; the calling test carries on, which is why each message names its
    // case.
    void expectLane (const juce::Array<float>& lane, const std::vector<float>& expected, const char* what)
    {
        ASSERT_EQ (lane.size(), (int) expected.size()) << what;
        for (int i = 0; i < lane.size(); ++i)
            EXPECT_FLOAT_EQ (lane[i], expected[(size_t) i]) << what << " step " << i;
    }

    VolumePattern flat16 (const juce::String& name = "Untitled")
    {
        return VolumePattern (16, name);
    }
}

TEST (VolumePatternConstruction, DefaultHasEightNeutralSteps)
{
    VolumePattern p;
    EXPECT_EQ (p.length, 8);
    EXPECT_EQ (p.name, "Untitled");
    EXPECT_FALSE (p.locked);
    EXPECT_TRUE (p.isValid());
    EXPECT_TRUE (p.liveRandom == LiveRandomConfig());

    for (int lane = 0; lane < PatternLanes::count; ++lane)
        expectLane (p.getLane (lane), std::vector<float> (8, PatternLanes::neutral[lane]), "lane");
}

TEST (VolumePatternConstruction, SizedConstructorClampsAndNamesEmptyUntitled)
{
    // The count is clamped to 1..32, so 0 and -3 both give a single step and 40 gives 32.
    struct Case { int count; const char* name; int length; const char* expectedName; };
    const Case cases[] = { { 16, "Error", 16, "Error" }, { 0, "", 1, "Untitled" }, { 40, "X", 32, "X" }, { -3, "Y", 1, "Y" } };

    for (const auto& c : cases)
    {
        VolumePattern p (c.count, c.name);
        EXPECT_EQ (p.length, c.length) << c.count;
        EXPECT_EQ (p.name, c.expectedName);
        EXPECT_TRUE (p.isValid());
        EXPECT_EQ (p.timeSteps.size(), c.length);
    }
}

TEST (VolumePatternSnap, MapsCountsToSixteenOrThirtyTwo)
{
    // The switch lies between 24 and 25: counts up to 24, zero and negatives included, become 16,
    // and larger ones become 32.
    const std::pair<int, int> cases[] = { { 0, 16 }, { -5, 16 }, { 1, 16 }, { 16, 16 }, { 24, 16 },
                                          { 25, 32 }, { 31, 32 }, { 32, 32 }, { 100, 32 } };

    for (auto [length, expected] : cases)
    {
        VolumePattern p (8, "x");
        // Writing length directly leaves the lanes at 8 values, so the snap has to resize them as
        // well as correct the count.
        p.length = length;
        p.snapStepCount();
        EXPECT_EQ (p.length, expected) << length;
        for (int lane = 0; lane < PatternLanes::count; ++lane)
            EXPECT_EQ (p.getLane (lane).size(), expected) << "lane " << lane;
    }
}

TEST (VolumePatternSnap, PadsVolumeWithSilenceOthersNeutralAndLeavesValuesAlone)
{
    VolumePattern p;
    // 30 lies outside the pitch range of -12..12, and the mask sets bits far beyond the pattern's
    // steps. Both would change if snapping also sanitised.
    p.pitchSteps.set (0, 30.0f);
    p.liveRandom.locked[0] = ~0ull;
    p.snapStepCount();

    ASSERT_EQ (p.length, 16);
    for (int i = 8; i < 16; ++i)
    {
        // Volume is the exception among the lanes: its neutral value is 1, yet steps added by a
        // snap are 0. Sanitising a short volume lane appends 1 instead, so the two kinds of
        // padding are not interchangeable.
        EXPECT_EQ (p.steps[i], 0.0f);
        EXPECT_EQ (p.widthSteps[i], 1.0f);
        EXPECT_EQ (p.panSteps[i], 0.0f);
        EXPECT_EQ (p.pitchSteps[i], 0.0f);
        EXPECT_EQ (p.timeSteps[i], 0.5f);
        EXPECT_EQ (p.grainSteps[i], 0.0f);
    }
    EXPECT_EQ (p.steps[7], 1.0f);
    EXPECT_EQ (p.pitchSteps[0], 30.0f) << "snapping neither clamps nor rounds";
    EXPECT_EQ (p.liveRandom.locked[0], ~0ull) << "snapping leaves live random alone";
}

TEST (VolumePatternSanitise, RepairsLengthLanesValuesAndName)
{
    VolumePattern p (16, "x");
    p.length = 0;
    p.sanitise();
    EXPECT_EQ (p.length, 1);
    EXPECT_TRUE (p.isValid());

    VolumePattern q (4, "x");
    // The length is clamped to 32 first, and the lanes then follow it. They start at different
    // sizes (4, 1 and 6 values), so each has to be filled up separately.
    q.length = 40;
    q.name = {};
    q.steps = laneOf ({ 1.3f, -0.2f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() });
    // Pitch is rounded to whole numbers with halves going away from zero, and kept within 12: 2.5
    // gives 3, -2.5 gives -3, 13.7 gives 12 and -7.6 gives -8.
    q.pitchSteps = laneOf ({ 2.5f, -2.5f, 13.7f, -7.6f });
    q.widthSteps = laneOf ({ 3.0f });
    q.panSteps = laneOf ({ -2.0f, 0.25f, 1.5f, 0.0f, 0.0f, 0.0f });
    q.liveRandom.intervalBars = 0;
    q.sanitise();

    EXPECT_EQ (q.length, 32);
    EXPECT_EQ (q.name, "Untitled");
    EXPECT_TRUE (q.isValid());
    EXPECT_EQ (q.steps[0], 1.0f);
    EXPECT_EQ (q.steps[1], 0.0f);
    EXPECT_EQ (q.steps[2], 1.0f) << "NaN becomes the neutral value";
    // Infinity ends at 1, which is both the top of the volume range and its neutral value.
    EXPECT_EQ (q.steps[3], 1.0f);
    EXPECT_EQ (q.steps[4], 1.0f) << "appended volume steps are neutral (1)";
    EXPECT_EQ (q.pitchSteps[0], 3.0f);
    EXPECT_EQ (q.pitchSteps[1], -3.0f);
    EXPECT_EQ (q.pitchSteps[2], 12.0f);
    EXPECT_EQ (q.pitchSteps[3], -8.0f);
    EXPECT_EQ (q.widthSteps[0], 2.0f);
    EXPECT_EQ (q.widthSteps[1], 1.0f);
    EXPECT_EQ (q.panSteps[0], -1.0f);
    EXPECT_EQ (q.panSteps[2], 1.0f);
    EXPECT_EQ (q.timeSteps[31], 0.5f);
    EXPECT_EQ (q.liveRandom.intervalBars, 1);

    VolumePattern again (q);
    again.sanitise();
    EXPECT_TRUE (again.equals (q)) << "sanitise is idempotent";
}

TEST (LiveRandomConfigSanitise, ClampsSwapsRoundsAndMasks)
{
    struct MaskCase { int stepCount; uint64_t expected; };
    // Bits from stepCount upwards are cleared: 16 steps keep 0xffff and 1 step keeps bit 0. From
    // 32 steps on, the whole 64-bit mask stays, not just its low 32 bits, and a count of zero or
    // less clears it.
    const MaskCase maskCases[] = { { 32, ~0ull }, { 40, ~0ull }, { 16, 0xffffull }, { 1, 1ull }, { 0, 0 }, { -1, 0 } };

    for (const auto& c : maskCases)
    {
        LiveRandomConfig config;
        config.locked.fill (~0ull);
        config.sanitise (c.stepCount);
        for (auto mask : config.locked)
            EXPECT_EQ (mask, c.expected) << c.stepCount;
    }

    LiveRandomConfig config;
    // A minimum above its maximum is swapped rather than rejected, so 0.8 and 0.2 come out as 0.2
    // and 0.8.
    config.min[0] = 0.8f;
    config.max[0] = 0.2f;
    // Bounds at index 3 are rounded like pitch values and limited to 12: -3.4 becomes -3, while
    // 12.6 ends at 12.
    config.min[3] = -3.4f;
    config.max[3] = 12.6f;
    config.min[1] = -1.0f;
    config.max[1] = 5.0f;
    config.min[2] = std::numeric_limits<float>::quiet_NaN();
    // One past the upper limit of 64; the second config below tries the lower limits. Smoothing is
    // held to 0..1, with NaN turned into 0.
    config.intervalBars = 65;
    config.pitchIntervals = 7;
    config.pitchSmoothing = -0.5f;
    config.timeSmoothing = std::numeric_limits<float>::quiet_NaN();
    config.sanitise (16);

    EXPECT_FLOAT_EQ (config.min[0], 0.2f);
    EXPECT_FLOAT_EQ (config.max[0], 0.8f);
    EXPECT_EQ (config.min[3], -3.0f);
    EXPECT_EQ (config.max[3], 12.0f);
    EXPECT_EQ (config.min[1], 0.0f);
    EXPECT_EQ (config.max[1], 2.0f);
    EXPECT_EQ (config.min[2], -1.0f) << "a NaN bound falls back to the lane's range";
    EXPECT_EQ (config.intervalBars, 64);
    EXPECT_EQ (config.pitchIntervals, 3);
    EXPECT_EQ (config.pitchSmoothing, 0.0f);
    EXPECT_EQ (config.timeSmoothing, 0.0f);

    LiveRandomConfig low;
    low.intervalBars = 0;
    low.pitchIntervals = -2;
    low.pitchSmoothing = 1.5f;
    low.sanitise (16);
    EXPECT_EQ (low.intervalBars, 1);
    EXPECT_EQ (low.pitchIntervals, 0);
    EXPECT_EQ (low.pitchSmoothing, 1.0f);
}

TEST (ResampleLane, RulesForGrowingAndShrinking)
{
    struct Case { const char* what; juce::Array<float> lane; int from; int to; std::vector<float> expected; };

    std::vector<float> sixteen;
    juce::Array<float> doubled;
    for (int i = 0; i < 16; ++i)
    {
        sixteen.push_back ((float) i / 16.0f);
        doubled.add ((float) i / 16.0f);
        doubled.add ((float) i / 16.0f);
    }

    // Averaging pairs would turn the first two values, 0 and 1/16, into 1/32. Expecting the
    // untouched first half shows that the repeat is recognised before any pair is merged.
    juce::Array<float> halves;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 16; ++i)
            halves.add ((float) i / 16.0f);

    // Only step 0 is on. The pair (1, 0) must give 1, where an average would leave a half-volume
    // step.
    std::vector<float> onOffResult (16, 0.0f);
    onOffResult[0] = 1.0f;

    // Fifteen pairs of 0.5 and 1.5 average to 1.0, and the last pair stays 0.2. That last pair
    // also makes the two halves unequal, so the repeated-half rule cannot step in.
    auto widthPairs = repeated ({ 0.5f, 1.5f }, 15);
    widthPairs.add (0.2f);
    widthPairs.add (0.2f);
    std::vector<float> widthResult (16, 1.0f);
    widthResult[15] = 0.2f;

    // The halves differ, so pairs are merged by their larger value: 0,1,0,0 becomes 1,0 and
    // 0,0,0,1 becomes 0,1.
    auto offbeatThenLate = repeated ({ 0.0f, 1.0f, 0.0f, 0.0f }, 4);
    offbeatThenLate.addArray (repeated ({ 0.0f, 0.0f, 0.0f, 1.0f }, 4));

    // The first half of the repeated 0,1 cell is kept as 0,1,0,1 and so on; taking the larger of
    // each pair would have given 1 everywhere.
    std::vector<float> offbeatFirstHalf;
    for (int i = 0; i < 16; ++i)
        offbeatFirstHalf.push_back ((float) (i % 2));

    std::vector<float> grown;
    for (int i = 0; i < 16; ++i)
    {
        grown.push_back (sixteen[(size_t) i]);
        grown.push_back (sixteen[(size_t) i]);
    }

    const Case cases[] = {
        { "doubled steps give back their source", doubled, 32, 16, sixteen },
        { "repeated half keeps the first half", halves, 32, 16, sixteen },
        { "on/off lane takes the larger of each pair", repeated ({ 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                                  0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f }, 1),
          32, 16, onOffResult },
        { "a repeated half wins over the on/off rule", repeated ({ 0.0f, 1.0f }, 16), 32, 16, offbeatFirstHalf },
        { "on/off lane without a repeated half", offbeatThenLate, 32, 16,
          { 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f } },
        { "other lanes average each pair", widthPairs, 32, 16, widthResult },
        { "growing repeats each step", juce::Array<float> (sixteen.data(), 16), 16, 32, grown },
        { "source count of zero gives zeros", laneOf ({ 1.0f }), 0, 4, { 0.0f, 0.0f, 0.0f, 0.0f } },
        { "empty lane gives zeros", {}, 16, 2, { 0.0f, 0.0f } },
        { "target of zero gives nothing", laneOf ({ 1.0f }), 16, 0, {} },
    };

    for (const auto& c : cases)
        expectLane (resampleLane (c.lane, c.from, c.to), c.expected, c.what);
}

TEST (ResampleLane, OnOffDetectionUsesTolerance)
{
    // Silent second halves, so the repeated-half rule does not apply.
    auto nearlyOnOff = repeated ({ 0.99995f, 0.00005f }, 8);
    nearlyOnOff.addArray (repeated ({ 0.0f }, 16));
    EXPECT_FLOAT_EQ (resampleLane (nearlyOnOff, 32, 16)[0], 0.99995f);

    auto soft = repeated ({ 0.9f, 0.0f }, 8);
    soft.addArray (repeated ({ 0.0f }, 16));
    EXPECT_FLOAT_EQ (resampleLane (soft, 32, 16)[0], 0.45f);
}

TEST (VolumePatternStepCount, GrowingDoublesStepsAndLockBits)
{
    VolumePattern p (16, "x");
    for (int i = 0; i < 16; ++i)
        p.panSteps.set (i, (float) i / 16.0f - 0.5f);
    // Step i becomes steps 2i and 2i + 1, and its lock bit follows: bit 3 turns into bits 6 and 7.
    // In 0x1111, bits 0, 4, 8 and 12 become the pairs starting at 0, 8, 16 and 24, which is
    // 0x03030303.
    p.liveRandom.locked[2] = 1ull << 3;
    p.liveRandom.locked[0] = 0x1111;

    p.setStepCount (32);
    ASSERT_EQ (p.length, 32);
    ASSERT_TRUE (p.isValidForCount (32));
    // The integer division i / 2 finds the source step, so steps 6 and 7 both read source step 3.
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (p.panSteps[i], (float) (i / 2) / 16.0f - 0.5f);
    EXPECT_EQ (p.liveRandom.locked[2], (1ull << 6) | (1ull << 7));
    EXPECT_EQ (p.liveRandom.locked[0], 0x03030303ull);

    // Both steps of each pair are equal after growing, so going back to 16 restores the values and
    // masks exactly.
    p.setStepCount (16);
    EXPECT_EQ (p.length, 16);
    EXPECT_EQ (p.liveRandom.locked[2], 1ull << 3);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ (p.panSteps[i], (float) i / 16.0f - 0.5f);
}

TEST (VolumePatternStepCount, ShrinkingMergesEitherLockOfAPair)
{
    // Steps 6 and 7 merge into step 3, and a lock on either one is enough to lock the result.
    for (int bit : { 6, 7 })
    {
        VolumePattern p (32, "x");
        p.liveRandom.locked[4] = 1ull << bit;
        p.setStepCount (16);
        EXPECT_EQ (p.liveRandom.locked[4], 1ull << 3) << bit;
    }
}

TEST (VolumePatternStepCount, SnapOnlyWhenAlreadyAtTarget)
{
    // The default pattern has 8 steps, which snap to 16 and so already match the target. The
    // silent step 8 comes from the snap's padding, and bit 40 survives because no mask is rebuilt.
    VolumePattern p;
    p.liveRandom.locked[0] = 1ull << 40;
    p.setStepCount (16);
    EXPECT_EQ (p.length, 16);
    EXPECT_EQ (p.steps[8], 0.0f);
    EXPECT_EQ (p.liveRandom.locked[0], 1ull << 40) << "no resampling, masks untouched";

    VolumePattern q (32, "x");
    q.setStepCount (17);
    EXPECT_EQ (q.length, 16) << "any count but 32 means 16";
}

TEST (RepeatLaneTo32, RepeatsOnlySixteenValues)
{
    auto lane = repeated ({ 1.0f, 0.0f, 0.5f, 0.25f }, 4);
    repeatLaneTo32 (lane);
    ASSERT_EQ (lane.size(), 32);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ (lane[i + 16], lane[i]);

    // With 15 values the lane is left as it is, neither padded nor repeated.
    auto other = repeated ({ 1.0f }, 15);
    repeatLaneTo32 (other);
    EXPECT_EQ (other.size(), 15);
}

TEST (LockMasks, DefaultMaskTable)
{
    struct Case { int index; int steps; uint64_t expected; };
    // An index of zero or below locks nothing, while 1 and 31 get the same mask. With 16 steps
    // every fourth step is locked (0x1111), with 32 every eighth (0x01010101), and the mask is cut
    // to the step count, so 8 steps give 0x11.
    const Case cases[] = { { 0, 16, 0 }, { -1, 16, 0 }, { 1, 16, 0x1111 }, { 31, 16, 0x1111 },
                           { 1, 32, 0x01010101 }, { 16, 32, 0x01010101 }, { 1, 8, 0x11 }, { 1, 0, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (defaultLockedStepMask (c.index, c.steps), c.expected) << c.index << "/" << c.steps;
}

TEST (LockMasks, ClearFactoryLockedStepsByName)
{
    struct Case { const char* name; int steps; uint64_t mask; uint64_t expected; };
    // Only the default bits are removed: 0x1113 without 0x1111 leaves 0x0002. This applies when
    // the name is "PAT " followed by a number of at least 2. Leading zeros, a trailing space and a
    // number too long for an integer type are accepted; a letter after the digits or a missing
    // space is not.
    const Case cases[] = {
        { "PAT 2", 16, 0x1113, 0x0002 },
        { "PAT 32", 32, 0x0101010f, 0x0000000e },
        { "PAT 12 ", 16, 0x1111, 0 },
        { "PAT 0002", 16, 0x1111, 0 },
        { "PAT 99999999999999999999999", 16, 0x1111, 0 },
        { "PAT 1", 16, 0x1111, 0x1111 },
        { "PAT 01", 16, 0x1111, 0x1111 },
        { "PAT 0", 16, 0x1111, 0x1111 },
        { "PAT A", 16, 0x1111, 0x1111 },
        { "PAT 1a", 16, 0x1111, 0x1111 },
        { "PAT ", 16, 0x1111, 0x1111 },
        { "PAT2", 16, 0x1111, 0x1111 },
        { "Untitled", 16, 0x1111, 0x1111 },
    };

    for (const auto& c : cases)
    {
        VolumePattern p (c.steps, c.name);
        EXPECT_EQ (clearFactoryLockedSteps (c.mask, p), c.expected) << "'" << c.name << "'";
    }
}

TEST (VolumePatternComparison, ClampedValuesAreEquivalentButNotEqual)
{
    auto a = flat16();
    auto b = flat16();
    // 1.3 clamps to 1.0, the value in b. Equivalence and differsFrom see no change, while equals
    // compares the raw 1.3.
    a.steps.set (3, 1.3f);

    EXPECT_TRUE (a.isEquivalentTo (b));
    EXPECT_FALSE (a.equals (b));
    EXPECT_FALSE (a.differsFrom (b));

    b.steps.set (3, 1.0f + 0.00005f);
    EXPECT_TRUE (flat16().equals (b)) << "within 1e-4";
    // This is 0.0002 below 1, outside the tolerance of 0.0001, and clamping does not help because
    // the value is already in range.
    b.steps.set (3, 0.9998f);
    EXPECT_FALSE (flat16().equals (b));
    EXPECT_FALSE (flat16().isEquivalentTo (b));
}

TEST (VolumePatternComparison, PitchClampedButNotRoundedForEquivalence)
{
    auto a = flat16();
    auto b = flat16();
    a.pitchSteps.set (0, 20.0f);
    b.pitchSteps.set (0, 12.0f);
    EXPECT_TRUE (a.isEquivalentTo (b));

    // Sanitising would round 2.4 to 2, but equivalence skips that rounding, so the fraction still
    // counts as a difference.
    a.pitchSteps.set (0, 2.4f);
    b.pitchSteps.set (0, 2.0f);
    EXPECT_FALSE (a.isEquivalentTo (b));
}

TEST (VolumePatternComparison, LiveRandomBoundsRoundedToFourDecimals)
{
    auto a = flat16();
    auto b = flat16();
    // 0.30004 rounds to 0.3000 at four decimals. The config's own == compares exactly, and equals
    // fails along with it.
    a.liveRandom.min[1] = 0.30004f;
    b.liveRandom.min[1] = 0.3f;

    EXPECT_TRUE (a.isEquivalentTo (b));
    EXPECT_FALSE (a.liveRandom == b.liveRandom);
    EXPECT_FALSE (a.equals (b));

    b.liveRandom.seed = 5;
    EXPECT_FALSE (a.isEquivalentTo (b));
}

TEST (VolumePatternComparison, FactoryVolumeLocksIgnoredOnlyForSlotNamesFromTwo)
{
    struct Case { const char* name; bool equivalent; };
    const Case cases[] = { { "PAT 2", true }, { "PAT 12 ", true }, { "PAT 1", false }, { "Untitled", false }, { "PAT X", false } };

    for (const auto& c : cases)
    {
        auto withMask = flat16 (c.name);
        // 0x1111 is exactly the default mask for 16 steps, so once it is cleared for a "PAT 2"
        // name nothing remains to tell the two patterns apart.
        withMask.liveRandom.locked[0] = 0x1111;
        auto without = flat16 (c.name);
        EXPECT_EQ (withMask.isEquivalentTo (without), c.equivalent) << c.name;
    }

    auto a = flat16 ("PAT 2");
    a.liveRandom.locked[1] = 0x1111;
    EXPECT_FALSE (a.isEquivalentTo (flat16 ("PAT 2"))) << "only the volume mask is relaxed";
}

TEST (VolumePatternComparison, LockFlagLengthAndNames)
{
    auto a = flat16 ("A");
    auto b = flat16 ("B");
    EXPECT_TRUE (a.equals (b)) << "names are not compared";

    b.locked = true;
    EXPECT_FALSE (a.equals (b));
    EXPECT_FALSE (a.isEquivalentTo (b));
    EXPECT_TRUE (a.differsFrom (b));

    auto c = flat16();
    // Only the count changes; the lanes still hold 16 values. differsFrom reports it even though
    // 17 would snap to 16.
    c.length = 17;
    EXPECT_TRUE (a.isEquivalentTo (c)) << "length itself is not compared";
    EXPECT_FALSE (a.equals (c));
    EXPECT_TRUE (a.differsFrom (c));

    auto nan = flat16();
    nan.steps.set (0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE (flat16().equals (nan));
}

TEST (VolumePatternComparison, DiffersFromAlignsAMalformedOther)
{
    // Eight steps at 1 followed by eight at 0 is just what an 8-value volume lane becomes when it
    // is snapped to 16.
    auto a = flat16();
    for (int i = 8; i < 16; ++i)
        a.steps.set (i, 0.0f);

    VolumePattern shortLanes;
    shortLanes.length = 16; // lanes still hold 8 values: snapped, volume padded with silence
    EXPECT_FALSE (a.differsFrom (shortLanes));
    EXPECT_TRUE (flat16().differsFrom (shortLanes));

    auto b32 = VolumePattern (32, "x");
    b32.length = 16; // 32 values each: snapping cuts them to 16
    EXPECT_FALSE (flat16().differsFrom (b32));
}

TEST (DiffPatternLanes, FlagsFollowFieldOrder)
{
    auto a = flat16();
    auto b = flat16();
    b.panSteps.set (4, 0.5f);
    auto d = diffPatternLanes (a, b, 1.0e-4f);
    EXPECT_TRUE (d.pan);
    EXPECT_FALSE (d.width);
    EXPECT_TRUE (d.any);

    auto c = flat16();
    c.widthSteps.set (4, 0.5f);
    d = diffPatternLanes (a, c, 1.0e-4f);
    EXPECT_TRUE (d.width);
    EXPECT_FALSE (d.pan);

    // Positional initialisation depends on the order in which the fields are declared; moving pan
    // would silently change what such initialisers mean.
    const PatternLaneDiff secondField { false, true };
    EXPECT_TRUE (secondField.pan) << "pan is the second field";

    EXPECT_FALSE (diffPatternLanes (a, flat16(), 1.0e-4f).any);
    auto e = flat16();
    // A difference of 0.05 is hidden by a tolerance of 0.1 and found with 0.0001.
    e.grainSteps.set (15, 0.05f);
    EXPECT_FALSE (diffPatternLanes (a, e, 0.1f).any) << "tolerance is the caller's";
    EXPECT_TRUE (diffPatternLanes (a, e, 1.0e-4f).grain);
}

TEST (DiffPatternLanes, SizeMismatchReportsOnlySizeFlags)
{
    auto a = flat16();
    // Volume is left with 12 values against 16. The changed width step in b then goes unreported,
    // so a false flag does not prove equal lanes when sizes differ.
    a.steps.removeRange (12, 4);
    auto b = flat16();
    b.widthSteps.set (0, 0.0f);

    auto d = diffPatternLanes (a, b, 1.0e-4f);
    EXPECT_TRUE (d.volume);
    EXPECT_FALSE (d.width) << "no value comparison after a size difference";
    EXPECT_TRUE (d.any);
}

TEST (DiffPatternLanes, OtherBroughtToThirtyTwoSteps)
{
    auto a = VolumePattern (32, "x");
    auto b = flat16();
    b.timeSteps.set (1, 0.0f);

    // The 16-step pattern is brought to 32 before comparing; otherwise the size difference would
    // have set the volume flag too.
    auto d = diffPatternLanes (a, b, 1.0e-4f);
    EXPECT_TRUE (d.time);
    EXPECT_FALSE (d.volume);
}

TEST (LiveRandomConfigEquality, ExactFieldsAndNaN)
{
    LiveRandomConfig a, b;
    EXPECT_TRUE (a == b);
    b.locked[5] = 1;
    EXPECT_FALSE (a == b);
    // Copying a back over b undoes the previous change, so each check sees a single differing
    // field.
    b = a;
    b.timeSmoothing = 0.1f;
    EXPECT_FALSE (a == b);
    b = a;
    b.min[0] = std::numeric_limits<float>::quiet_NaN();
    // NaN is unequal to itself, so a config holding one does not even equal itself; sanitise
    // replaces such bounds.
    EXPECT_FALSE (b == b);
}
