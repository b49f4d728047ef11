/*
 * Pins down the live random generator from the bottom up: the hash of seed, bar, slot and lane,
 * the number generator, the scales and candidate lists, a single draw, and then whole patterns.
 * Fixed tables guard the exact output, so the same inputs keep giving the same variation. Several
 * tests compare generator states to show how many numbers were drawn, because one draw more or
 * less would shift every later step of a lane. The last test covers the countdown to the next
 * change, which draws nothing.
 */
#include "Patterns/LiveRandom.h"
#include "Patterns/PatternLanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
    // The copy into a vector lets lanes be compared as a whole and printed on failure.
    std::vector<float> laneValues (const VolumePattern& p, int lane)
    {
        const auto& values = p.getLane (lane);
        return { values.begin(), values.end() };
    }

    // Makes a 16-step pattern in which a single lane is live. The pattern's own seed keeps its
    // default, so the seed passed to the generator decides the variation unless a test sets one.
    VolumePattern patternWithLane (int lane, float lo, float hi, uint64_t locked = 0, int pitchIntervals = 0)
    {
        VolumePattern p (16, "PAT 4");
        p.liveRandom.enabled[(size_t) lane] = true;
        p.liveRandom.min[(size_t) lane] = lo;
        p.liveRandom.max[(size_t) lane] = hi;
        p.liveRandom.locked[(size_t) lane] = locked;
        p.liveRandom.pitchIntervals = pitchIntervals;
        return p;
    }

    // The tables in GoldenVariationPerLane belong to exactly this seed, bar and slot; changing one
    // of the three invalidates them all.
    constexpr uint32_t goldenSeed = 12345;
    constexpr int goldenBar = 8;
    constexpr int goldenSlot = 3;
}

TEST (LiveRandomHash, MatchesReferenceValues)
{
    struct Case { uint32_t seed; int bar, slot, lane; uint32_t expected; };
    // The cases include an all-zero input, a negative bar and the high slot 31. A changed hash
    // would alter the variations of existing patterns, so these values must stay as they are.
    const Case cases[] = {
        { 0, 0, 0, 0, 0xa53cf8d2u },
        { 12345, 8, 3, 2, 0xd8e92583u },
        { 0xDEADBEEFu, -1, 31, 5, 0xa8f84e0fu },
        { 1, 64, 0, 3, 0x1a8be19eu },
    };

    for (const auto& c : cases)
        EXPECT_EQ (liveRandomHash (c.seed, c.bar, c.slot, c.lane), c.expected)
            << "seed " << c.seed << " bar " << c.bar << " slot " << c.slot << " lane " << c.lane;
}

TEST (LiveRandomGenerator, StepsTheFortyEightBitCongruenceAndCapsTheUniformValue)
{
    LiveRandomGenerator g (0);
    // The output is the upper 32 bits of the 48-bit state. From state 0, one step leaves those
    // bits still at zero, so the first number is 0.
    EXPECT_EQ (g.next32(), 0u);
    EXPECT_EQ (g.next32(), 4232237u);
    EXPECT_EQ (g.next32(), 178803790u);

    // A state whose next upper 32 bits are all ones: the float would round to 1.0.
    LiveRandomGenerator top (0x4597e77e352dull);
    EXPECT_FLOAT_EQ (top.nextFloat(), 0.9999999f);
    // The comparison above accepts a few float steps of difference and would let 1.0 through, so
    // the strict bound is tested separately. It needs a new generator because top has already
    // moved on.
    EXPECT_LT (LiveRandomGenerator (0x4597e77e352dull).nextFloat(), 1.0f);
    // Confirms that the chosen state really leads to the all-ones case: top has taken exactly one
    // step.
    EXPECT_EQ (top.getState() >> 16, 0xFFFFFFFFull);
}

TEST (LiveRandomScales, ModesSelectTheirScalesAndOthersAreChromatic)
{
    struct Case { int mode; std::vector<int> notes; };
    // Modes 1 to 3 have scales of their own. 0 is chromatic, and values outside the known modes,
    // here 4 and -1, get all twelve notes as well.
    const Case cases[] = {
        { 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 1, { 0, 2, 4, 5, 7, 9, 11 } },
        { 2, { 0, 2, 3, 5, 7, 8, 10 } },
        { 3, { 0, 2, 4, 7, 9 } },
        { 4, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
        { -1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 } },
    };

    for (const auto& c : cases)
    {
        const auto scale = liveRandomPitchScale (c.mode);
        EXPECT_EQ (std::vector<int> (scale.notes, scale.notes + scale.count), c.notes) << "mode " << c.mode;
    }
}

TEST (LiveRandomCandidates, PitchTimeAndPanListsFollowBoundsAndDistance)
{
    const auto values = [] (const CandidateList& list)
    {
        std::vector<float> v;
        for (int i = 0; i < list.size(); ++i)
            v.push_back (list[i]);
        return v;
    };

    // Pentatonic 0..12 from 0: 9 and 12 are more than 7 semitones away.
    EXPECT_EQ (values (liveRandomPitchCandidates (0.0f, 12.0f, 0.0f, 3)), (std::vector<float> { 0, 2, 4, 7 }));
    // Natural minor over the full range from 0, in octave order.
    EXPECT_EQ (values (liveRandomPitchCandidates (-12.0f, 12.0f, 0.0f, 2)),
               (std::vector<float> { -7, -5, -4, -2, 0, 2, 3, 5, 7 }));
    // Even the lowest note allowed, 8, is more than 7 semitones from 0, so the list is empty and
    // the draw has to fall back on something else.
    EXPECT_TRUE (liveRandomPitchCandidates (8.0f, 12.0f, 0.0f, 0).isEmpty());

    // Pan positions lie half a unit apart and the bounds are inclusive: 0.5 is kept at its bound,
    // while -1 is below -0.6.
    EXPECT_EQ (values (liveRandomPanCandidates (-0.6f, 0.5f)), (std::vector<float> { -0.5f, 0.0f, 0.5f }));
    EXPECT_TRUE (liveRandomPanCandidates (-0.25f, -0.1f).isEmpty());

    const auto time = values (liveRandomTimeCandidates (0.2f, 1.0f));
    // The candidates are 1/8, 1/4, 3/8, 1/2, 3/4 and 1 of the range, added to the low bound: 0.2 +
    // 0.8 / 8 = 0.3, up to 0.2 + 0.8 = 1.0. The low bound itself is not in the list.
    const std::vector<float> expectedTime { 0.3f, 0.4f, 0.5f, 0.6f, 0.8f, 1.0f };
    ASSERT_EQ (time.size(), expectedTime.size());
    for (size_t i = 0; i < time.size(); ++i)
        EXPECT_NEAR (time[i], expectedTime[i], 1e-6f);
    // With no range every fraction would land on the bound, so the list stays empty.
    EXPECT_TRUE (liveRandomTimeCandidates (0.2f, 0.2f).isEmpty());

    CandidateList full;
    // Adding to a full list is harmless: the size stays at the capacity.
    for (int i = 0; i < 60; ++i)
        full.add ((float) i);
    EXPECT_EQ (full.size(), CandidateList::capacity);
}

TEST (LiveRandomDraw, BranchesWithoutCandidatesDrawNothing)
{
    const uint64_t start = 777;
    // This is passed by reference: a pitch draw measures its 7 semitones from it and then stores
    // the new note in it for the following step.
    float previous = 0.0f;

    // Pan -0.25..0.25 holds only 0: the value comes from the list, one draw.
    LiveRandomGenerator panOnlyZero (start);
    // A list with one entry still costs a draw, so the state must move even though the result was
    // certain.
    EXPECT_EQ (drawLiveRandomValue (PatternLanes::pan, -0.25f, 0.25f, previous, 0, panOnlyZero), 0.0f);
    EXPECT_NE (panOnlyZero.getState(), start);

    // Pan 0.1..0.4 holds no position: the midpoint, no draw.
    LiveRandomGenerator panNone (start);
    EXPECT_FLOAT_EQ (drawLiveRandomValue (PatternLanes::pan, 0.1f, 0.4f, previous, 0, panNone), 0.25f);
    EXPECT_EQ (panNone.getState(), start);

    // Pitch 8..12 from 0 has no note within 7 semitones: round(previous) clamped, no draw.
    LiveRandomGenerator pitchNone (start);
    previous = 0.0f;
    // round(0) is 0, which the bounds raise to 8. The next step then measures from 8 and can reach
    // notes that 0 could not.
    EXPECT_EQ (drawLiveRandomValue (PatternLanes::pitch, 8.0f, 12.0f, previous, 0, pitchNone), 8.0f);
    EXPECT_EQ (previous, 8.0f);
    EXPECT_EQ (pitchNone.getState(), start);

    // Time with a zero range: one draw for the branch, none for the empty list.
    for (uint64_t seed = 0; seed < 64; ++seed)
    {
        // Both generators start alike and the reference takes one step, so equal states afterwards
        // prove exactly one draw. Many seeds are tried because the branch depends on the number
        // drawn.
        LiveRandomGenerator time (seed), reference (seed);
        reference.next32();
        EXPECT_EQ (drawLiveRandomValue (PatternLanes::time, 0.2f, 0.2f, previous, 0, time), 0.2f);
        EXPECT_EQ (time.getState(), reference.getState());
    }
}

TEST (LiveRandomPattern, GoldenVariationPerLane)
{
    struct Case
    {
        int lane;
        float lo, hi;
        uint64_t locked;
        int pitchIntervals;
        std::vector<float> expected;
    };

    // Bit k of locked keeps step k at its stored value: 0x1111 leaves 1.0 at volume steps 0, 4, 8
    // and 12, and 0x8001 leaves 0.0 at grain steps 0 and 15. The other entries are recorded output
    // and change with the order or number of draws.
    const Case cases[] = {
        { PatternLanes::volume, 0.0f, 1.0f, 0x1111, 0,
          { 1.0f, 0.7864483594894409f, 0.0f, 0.7266698479652405f, 1.0f, 0.0f, 0.425320565700531f, 0.0f,
            1.0f, 0.3572227656841278f, 0.5153661966323853f, 0.6767630577087402f, 1.0f, 0.0f, 0.354961633682251f, 0.0f } },
        { PatternLanes::width, 0.5f, 1.5f, 0, 0,
          { 1.1593565940856934f, 0.722736120223999f, 0.969429075717926f, 0.8659933805465698f, 0.7993074059486389f,
            0.7537241578102112f, 0.9773529767990112f, 0.8870767951011658f, 1.2205827236175537f, 0.8778836727142334f,
            0.7000426054000854f, 1.0917309522628784f, 1.2974274158477783f, 0.9559811353683472f, 1.1383492946624756f,
            0.7841801643371582f } },
        { PatternLanes::pan, -1.0f, 1.0f, 0, 0,
          { 0.5f, 0.5f, -1.0f, -1.0f, 0.5f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, -1.0f, 0.5f, 1.0f, -0.5f, 0.5f, 1.0f } },
        { PatternLanes::pitch, -12.0f, 12.0f, 0, 2,
          { 7, 2, -4, -10, -7, -9, -12, -5, -2, -4, -7, -4, 2, 0, -5, -12 } },
        { PatternLanes::pitch, 0.0f, 12.0f, 0, 3,
          { 7, 2, 0, 0, 4, 2, 0, 7, 9, 4, 2, 7, 12, 9, 2, 0 } },
        // The first step has no candidate (nothing within 7 of 0) and draws nothing.
        { PatternLanes::pitch, 8.0f, 12.0f, 0, 0,
          { 8, 12, 8, 8, 8, 11, 9, 8, 12, 11, 9, 9, 11, 12, 9, 8 } },
        { PatternLanes::time, 0.0f, 1.0f, 0, 0,
          { 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.75f, 0.0f, 0.375f, 0.125f, 0.25f, 0.125f, 0.0f, 0.125f } },
        { PatternLanes::grain, 0.0f, 1.0f, 0x8001, 0,
          { 0.0f, 0.6712771058082581f, 0.0f, 0.6998088359832764f, 0.0f, 0.0f, 0.0f, 0.5627167224884033f,
            0.7217198014259338f, 0.7945457696914673f, 0.0f, 0.0f, 0.2536107301712036f, 0.0f, 0.9193924069404602f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        const auto p = patternWithLane (c.lane, c.lo, c.hi, c.locked, c.pitchIntervals);

        const auto result = generateLiveRandomPattern (p, goldenBar, goldenSeed, goldenSlot);
        const auto actual = laneValues (result, c.lane);
        ASSERT_EQ (actual.size(), c.expected.size());
        for (size_t k = 0; k < actual.size(); ++k)
            EXPECT_FLOAT_EQ (actual[k], c.expected[k]) << "lane " << c.lane << " step " << k;

        // Only the live lane may differ; the others must come back exactly as stored.
        for (int other = 0; other < PatternLanes::count; ++other)
        {
            if (other != c.lane)
            {
                EXPECT_EQ (laneValues (result, other), laneValues (p, other)) << "lane " << other;
            }
        }

        EXPECT_EQ (result.name, p.name);
        EXPECT_EQ (result.length, p.length);
        EXPECT_TRUE (result.liveRandom == p.liveRandom);
    }
}

TEST (LiveRandomPattern, DeterministicPerSlotBarAndSeed)
{
    auto p = patternWithLane (PatternLanes::width, 0.0f, 2.0f);
    p.liveRandom.enabled[PatternLanes::grain] = true;

    // The reference for the checks below, each of which changes one of bar, instance seed and
    // slot.
    const auto base = generateLiveRandomPattern (p, 4, 99, 2);
    EXPECT_TRUE (base.equals (generateLiveRandomPattern (p, 4, 99, 2)));
    EXPECT_FALSE (base.equals (generateLiveRandomPattern (p, 4, 99, 3)));
    EXPECT_FALSE (base.equals (generateLiveRandomPattern (p, 5, 99, 2)));

    // Seed 0: the instance seed decides, so two instances differ.
    EXPECT_FALSE (base.equals (generateLiveRandomPattern (p, 4, 100, 2)));

    // A fixed seed gives the same variation whatever the instance.
    p.liveRandom.seed = 4242;
    // The pattern's seed, when not 0, replaces the instance seed, so 1 and 2 make no difference.
    EXPECT_TRUE (generateLiveRandomPattern (p, 4, 1, 2).equals (generateLiveRandomPattern (p, 4, 2, 2)));
    auto withInstanceSeed = p;
    withInstanceSeed.liveRandom.seed = 0;
    // 4242 gives the same lanes whether it comes from the pattern or from the instance. Only lanes
    // are compared, because the two results carry different seeds in their settings.
    EXPECT_FALSE (diffPatternLanes (generateLiveRandomPattern (p, 4, 1, 2),
                                    generateLiveRandomPattern (withInstanceSeed, 4, 4242, 2), 0.0f).any);
}

TEST (LiveRandomPattern, LockedLanesKeepValuesAndLeaveOtherLanesAlone)
{
    auto p = patternWithLane (PatternLanes::grain, 0.0f, 1.0f);
    const auto grainOnly = generateLiveRandomPattern (p, 3, 7, 0);

    p.liveRandom.enabled[PatternLanes::volume] = true;
    // All 64 bits are set, so every step is locked whatever the pattern's length.
    p.liveRandom.locked[PatternLanes::volume] = ~uint64_t (0);
    p.steps.fill (0.6f);
    const auto result = generateLiveRandomPattern (p, 3, 7, 0);

    EXPECT_EQ (laneValues (result, PatternLanes::volume), std::vector<float> (16, 0.6f));
    // Switching on a second lane must not disturb the first, so lanes cannot share one running
    // sequence of numbers.
    EXPECT_EQ (laneValues (result, PatternLanes::grain), laneValues (grainOnly, PatternLanes::grain));
}

TEST (LiveRandomPattern, ZeroTimeRangeGivesTheBound)
{
    const auto result = generateLiveRandomPattern (patternWithLane (PatternLanes::time, 0.2f, 0.2f), 1, 5, 0);
    EXPECT_EQ (laneValues (result, PatternLanes::time), std::vector<float> (16, 0.2f));
}

TEST (LiveRandomPattern, MalformedPatternsStayInBoundsAndInRange)
{
    // Lanes shorter than the length: only existing steps change, nothing grows.
    auto shortLanes = patternWithLane (PatternLanes::width, 0.0f, 2.0f);
    // The length stays 16 while the lane has only 4 steps, so a loop over the length alone would
    // run past its end.
    shortLanes.widthSteps.resize (4);
    EXPECT_EQ (generateLiveRandomPattern (shortLanes, 1, 5, 0).widthSteps.size(), 4);

    // A length of 0 draws nothing; a length of 40 draws only 32 steps.
    auto empty = patternWithLane (PatternLanes::grain, 0.0f, 1.0f);
    empty.length = 0;
    EXPECT_TRUE (generateLiveRandomPattern (empty, 1, 5, 0).equals (empty));

    auto tooLong = patternWithLane (PatternLanes::grain, 0.5f, 1.0f);
    tooLong.length = 40;
    tooLong.grainSteps.resize (40);
    tooLong.grainSteps.fill (0.1f);
    const auto longResult = generateLiveRandomPattern (tooLong, 1, 5, 0);
    // 0.1 lies outside the bounds of 0.5 to 1.0 and so marks a step that was not drawn. Steps 0 to
    // 31 must lose it and steps 32 to 39 must keep it.
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ (longResult.grainSteps[k] == 0.1f, k >= 32) << "step " << k;

    // Non-finite or reversed bounds give finite values inside the lane's range.
    auto badBounds = patternWithLane (PatternLanes::pitch, std::nanf (""), INFINITY);
    badBounds.liveRandom.enabled[PatternLanes::width] = true;
    badBounds.liveRandom.min[PatternLanes::width] = 1.8f;
    badBounds.liveRandom.max[PatternLanes::width] = 0.2f;
    const auto badResult = generateLiveRandomPattern (badBounds, 2, 5, 1);
    for (int k = 0; k < 16; ++k)
    {
        EXPECT_TRUE (std::isfinite (badResult.pitchSteps[k]));
        EXPECT_GE (badResult.pitchSteps[k], -12.0f);
        EXPECT_LE (badResult.pitchSteps[k], 12.0f);
        // Pitch must remain a whole number of semitones even with unusable bounds.
        EXPECT_EQ (badResult.pitchSteps[k], std::round (badResult.pitchSteps[k]));
        EXPECT_GE (badResult.widthSteps[k], 0.0f);
        EXPECT_LE (badResult.widthSteps[k], 2.0f);
    }
}

TEST (LiveRandomCountdown, CountsDownToEachMultipleOfTheInterval)
{
    struct Case { int interval, bar; float phase; int expected; };
    // At interval 4, bar 1 is 4 - 1 = 3 bars from the change, and bar 4 starts a new count of 4.
    // Zero appears only late in the final bar: phase 0.98 gives 0 in bar 3, yet 0.99 in bar 2
    // still gives 2. A negative bar shows the full interval. An interval of 0 acts as 1, and 100
    // acts as 64, giving 64 - 10 = 54.
    const Case cases[] = {
        { 4, 0, 0.0f, 4 }, { 4, 1, 0.5f, 3 }, { 4, 2, 0.99f, 2 }, { 4, 3, 0.5f, 1 }, { 4, 3, 0.97f, 1 },
        { 4, 3, 0.98f, 0 }, { 4, 4, 0.0f, 4 }, { 4, -1, 0.99f, 4 }, { 1, 7, 0.2f, 1 }, { 1, 7, 0.99f, 0 },
        { 0, 5, 0.5f, 1 }, { 100, 10, 0.5f, 54 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (barsUntilLiveChange (c.interval, c.bar, c.phase), c.expected)
            << "interval " << c.interval << " bar " << c.bar << " phase " << c.phase;
}
