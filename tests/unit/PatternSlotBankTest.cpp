/*
 * Checks the path of a pattern from storage to playback, one bank call at a time and on one
 * thread. A stored pattern is turned into a fixed-size snapshot, advanceLiveRandom prepares a
 * variation for the next bar when that bar is due, and swapScheduledVariations publishes it once
 * that bar is asked for. The tests therefore follow the order store, advance, swap, and compare
 * the published snapshot with one built directly from the expected pattern. They also cover what
 * cancels a scheduled variation and how lane values and step counts are limited.
 */
#include "Patterns/LiveRandom.h"
#include "Patterns/MakeLaneSnapshot.h"
#include "Patterns/PatternLanes.h"
#include "Patterns/PatternSlotBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
    bool sameSnapshot (const LaneSnapshot& a, const LaneSnapshot& b)
    {
        if (a.stepCount != b.stepCount)
            return false;
        // Runs over the full capacity instead of stepCount, so the padding must match as well.
        // Exact float comparison works because both sides come from the same calculation.
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
            if (a.gate[i] != b.gate[i] || a.width[i] != b.width[i] || a.pan[i] != b.pan[i]
                || a.pitch[i] != b.pitch[i] || a.time[i] != b.time[i] || a.grain[i] != b.grain[i])
                return false;
        return true;
    }

    // Only width and grain vary, and no step is locked, so a variation can differ from the stored
    // pattern.
    VolumePattern livePattern (int intervalBars = 4, float gateValue = 0.5f)
    {
        VolumePattern p (16, "PAT 2");
        p.steps.fill (gateValue);
        p.liveRandom.enabled[PatternLanes::width] = true;
        p.liveRandom.enabled[PatternLanes::grain] = true;
        p.liveRandom.intervalBars = intervalBars;
        return p;
    }

    VolumePattern plainPattern (float gateValue)
    {
        VolumePattern p (16, "PAT 2");
        p.steps.fill (gateValue);
        return p;
    }

    LaneSnapshot publishedOf (const PatternSlotBank& bank, int slot)
    {
        // Returns a copy, so a test can keep it across later swaps. If nothing is published, the
        // expectation fails and a default snapshot is returned instead of following a null
        // pointer.
        const LaneSnapshot* snapshot = nullptr;
        EXPECT_TRUE (bank.getPublishedSnapshot (slot, snapshot));
        return snapshot != nullptr ? *snapshot : LaneSnapshot();
    }

    constexpr int slot = 5;
    constexpr int seed = 1234;
}

TEST (MakeLaneSnapshot, StepCountFollowsLengthAndGateLane)
{
    struct Case { int length; int gateValues; int expected; };
    // The smaller of length and gate value count wins, kept within 1 to 32: length 16 with 12
    // values gives 12, 40 with 40 gives 32, and 0 with 8 gives 1. An empty gate lane sets no
    // limit, so 16 with 0 stays 16.
    const Case cases[] = {
        { 16, 12, 12 }, { 8, 4, 4 }, { 40, 40, 32 }, { 40, 32, 32 }, { 0, 8, 1 }, { -3, 0, 1 }, { 16, 0, 16 },
    };

    for (const auto& c : cases)
    {
        VolumePattern p (16, "x");
        p.length = c.length;
        p.steps.resize (c.gateValues);
        EXPECT_EQ (makeLaneSnapshot (p).stepCount, c.expected) << "length " << c.length << " gate values " << c.gateValues;
    }
}

TEST (MakeLaneSnapshot, FillsMissingAndBadValuesAndClampsToLaneRanges)
{
    // Finite values are clamped to the lane's range, but NaN and infinities take the lane's
    // neutral value. So width 3 becomes 2, while time at +infinity becomes 0.5 and not the upper
    // end of its range.
    VolumePattern p (16, "x");
    p.pitchSteps.set (0, std::nanf (""));
    p.pitchSteps.set (1, 7.6f);
    p.pitchSteps.set (2, -40.0f);
    p.widthSteps.set (0, 3.0f);
    p.panSteps.set (0, -INFINITY);
    p.timeSteps.set (0, INFINITY);
    p.steps.set (0, 1.5f);
    p.grainSteps.set (0, -0.2f);

    const auto s = makeLaneSnapshot (p);
    EXPECT_EQ (s.pitch[0], 0.0f);
    // Pitch is rounded to whole steps: 7.6 becomes 8.
    EXPECT_EQ (s.pitch[1], 8.0f);
    EXPECT_EQ (s.pitch[2], -12.0f);
    EXPECT_EQ (s.width[0], 2.0f);
    // Negative infinity falls back to the centre and is not clamped to the far side.
    EXPECT_EQ (s.pan[0], 0.0f);
    EXPECT_EQ (s.time[0], 0.5f);
    EXPECT_EQ (s.gate[0], 1.0f);
    EXPECT_EQ (s.grain[0], 0.0f);

    // Positions beyond the pattern's lanes take the padding values: silent gate, neutral elsewhere.
    for (int i = 16; i < LaneSnapshot::maxSteps; ++i)
    {
        EXPECT_EQ (s.gate[i], 0.0f);
        EXPECT_EQ (s.width[i], 1.0f);
        EXPECT_EQ (s.pan[i], 0.0f);
        EXPECT_EQ (s.pitch[i], 0.0f);
        EXPECT_EQ (s.time[i], 0.5f);
        EXPECT_EQ (s.grain[i], 0.0f);
    }
}

TEST (PatternSlot, PickFreeBufferAvoidsPublishedAndReady)
{
    struct Case { uint32_t published; uint8_t ready; int expected; };
    // The pick is the lowest of the buffers 0 to 2 that is neither published nor ready: with 0
    // published and 1 ready it is 2. When both name the same buffer two are free, and the lower
    // one is taken. The word 0x500 + 2 has bits set above those an index needs.
    const Case cases[] = { { 0, 0, 1 }, { 0, 1, 2 }, { 2, 1, 0 }, { 1, 1, 0 }, { 0x500 + 2, 2, 0 }, { 1, 2, 0 } };

    for (const auto& c : cases)
    {
        PatternSlot s;
        s.publishedWord.store (c.published);
        s.readyIndex.store (c.ready);
        EXPECT_EQ (s.pickFreeBuffer(), c.expected) << "published " << c.published << " ready " << (int) c.ready;
    }
}

TEST (PatternSlotBank, ConstructedSlotsAreInactive)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    EXPECT_FALSE (bank->isAnyLiveRandomActive());
    const LaneSnapshot* snapshot = nullptr;
    EXPECT_FALSE (bank->getPublishedSnapshot (0, snapshot));
    EXPECT_EQ (snapshot, nullptr);
    // Bar -1 must not pass for a scheduled bar in a slot that has nothing waiting.
    EXPECT_FALSE (bank->swapScheduledVariations (-1));
    EXPECT_FALSE (bank->advanceLiveRandom (3, true));
}

TEST (PatternSlotBank, OutOfRangeSlotsAreIgnored)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    for (const int bad : { -1, 32, 1000 })
    {
        bank->replacePattern (bad, livePattern());
        EXPECT_FALSE (bank->setPattern (bad, livePattern()));
        EXPECT_FALSE (bank->isLiveRandomActive (bad));
        // Readers get usable defaults for a bad slot: an interval of 1 and an empty pattern.
        EXPECT_EQ (bank->getIntervalBars (bad), 1);
        EXPECT_TRUE (bank->getLivePattern (bad).equals (VolumePattern()));
        // The callback must not run at all, so reaching it fails the test.
        EXPECT_FALSE (bank->tryReadPublishedSnapshot (bad, [] (const LaneSnapshot&) { FAIL(); }));
    }
    EXPECT_FALSE (bank->isAnyLiveRandomActive());
}

TEST (PatternSlotBank, ReplacePublishesAtOnceAndLivePatternFollowsIt)
{
    const auto bank = std::make_unique<PatternSlotBank>();

    bank->replacePattern (slot, plainPattern (0.25f));
    EXPECT_FALSE (bank->isLiveRandomActive (slot));
    // Without live random there is no variation to follow, so the live pattern is the stored one.
    EXPECT_TRUE (bank->getLivePattern (slot).equals (plainPattern (0.25f)));

    const auto live = livePattern (1, 0.75f);
    bank->replacePattern (slot, live);
    EXPECT_TRUE (bank->isLiveRandomActive (slot));
    EXPECT_TRUE (bank->isAnyLiveRandomActive());
    EXPECT_TRUE (sameSnapshot (publishedOf (*bank, slot), makeLaneSnapshot (live)));
    EXPECT_TRUE (bank->getLivePattern (slot).equals (live));

    LaneSnapshot read;
    // The snapshot is copied inside the callback and compared after the read has ended.
    EXPECT_TRUE (bank->tryReadPublishedSnapshot (slot, [&read] (const LaneSnapshot& s) { read = s; }));
    EXPECT_TRUE (sameSnapshot (read, makeLaneSnapshot (live)));
}

TEST (PatternSlotBank, ScheduleOnlyWhenDueThenSwapAtTheBar)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    bank->setInstanceSeed (seed);
    const auto pattern = livePattern (4);
    bank->replacePattern (slot, pattern);
    EXPECT_EQ (bank->getIntervalBars (slot), 4);

    EXPECT_FALSE (bank->advanceLiveRandom (7, false));   // transport stopped
    EXPECT_FALSE (bank->swapScheduledVariations (8));
    EXPECT_FALSE (bank->advanceLiveRandom (6, true));    // 7 is not a multiple of 4
    // The bar passed in is the current one and the variation is for the next: 7 + 1 = 8 is a
    // multiple of 4.
    EXPECT_TRUE (bank->advanceLiveRandom (7, true));     // schedules bar 8
    EXPECT_FALSE (bank->advanceLiveRandom (7, true));    // already generated for 8

    // Scheduled, not yet heard.
    EXPECT_TRUE (sameSnapshot (publishedOf (*bank, slot), makeLaneSnapshot (pattern)));
    EXPECT_FALSE (bank->swapScheduledVariations (7));

    // The generator depends only on its arguments, so the test can work out the variation the bank
    // should have made for bar 8.
    const auto expected = generateLiveRandomPattern (pattern, 8, (uint32_t) seed, slot);
    // Were the variation equal to the pattern, the checks after the swap would pass even if
    // nothing had been swapped.
    EXPECT_FALSE (expected.equals (pattern));
    EXPECT_TRUE (bank->swapScheduledVariations (8));
    EXPECT_TRUE (sameSnapshot (publishedOf (*bank, slot), makeLaneSnapshot (expected)));
    EXPECT_FALSE (bank->swapScheduledVariations (8)); // the target bar was cleared

    const auto live = bank->getLivePattern (slot);
    EXPECT_TRUE (live.equals (expected));
    // A variation changes lane values but carries the live random settings along.
    EXPECT_TRUE (live.liveRandom == pattern.liveRandom);

    // Bars 9 and 11 are not due at an interval of 4, while bar 12 is.
    EXPECT_FALSE (bank->advanceLiveRandom (8, true));
    EXPECT_FALSE (bank->advanceLiveRandom (10, true));
    EXPECT_TRUE (bank->advanceLiveRandom (11, true));
    EXPECT_TRUE (bank->swapScheduledVariations (12));
    // The second variation starts from the stored pattern again, not from the one made for bar 8,
    // so changes do not pile up.
    EXPECT_TRUE (sameSnapshot (publishedOf (*bank, slot),
                               makeLaneSnapshot (generateLiveRandomPattern (pattern, 12, (uint32_t) seed, slot))));
}

TEST (PatternSlotBank, StoppedTransportKeepsTheScheduledVariationForItsBar)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    bank->replacePattern (slot, livePattern (4));
    ASSERT_TRUE (bank->advanceLiveRandom (7, true));

    // Stopped in bar 6, restarted from bar 8: still published at bar 8.
    EXPECT_FALSE (bank->advanceLiveRandom (6, false));
    // Bar 6 is not the target, so asking for it must neither publish the variation nor discard it.
    EXPECT_FALSE (bank->swapScheduledVariations (6));
    EXPECT_TRUE (bank->swapScheduledVariations (8));
}

TEST (PatternSlotBank, InstanceSeedOnlyMattersForPatternsWithoutTheirOwnSeed)
{
    const auto variationWith = [] (int instanceSeed, uint32_t patternSeed)
    {
        // Every call uses a new bank, so the two seeds are the only difference between the results
        // compared.
        const auto bank = std::make_unique<PatternSlotBank>();
        bank->setInstanceSeed (instanceSeed);
        auto p = livePattern (1);
        p.liveRandom.seed = patternSeed;
        bank->replacePattern (slot, p);
        // With an interval of 1 each bar is due, so bar 0 already prepares bar 1.
        EXPECT_TRUE (bank->advanceLiveRandom (0, true));
        EXPECT_TRUE (bank->swapScheduledVariations (1));
        return bank->getLivePattern (slot);
    };

    // A pattern seed of 0 means the instance seed is used. With 77 the pattern brings its own, and
    // instance seeds 1 and 2 give the same variation.
    EXPECT_FALSE (variationWith (1, 0).equals (variationWith (2, 0)));
    EXPECT_TRUE (variationWith (1, 77).equals (variationWith (2, 77)));
}

TEST (PatternSlotBank, SetPatternTurnsLiveRandomOnOnceAndKeepsOrDropsTheSchedule)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    bank->replacePattern (slot, plainPattern (0.5f));

    auto pattern = livePattern (4);
    // The result is true only when the call turns live random on. The same call on a slot that is
    // already live returns false.
    EXPECT_TRUE (bank->setPattern (slot, pattern));
    EXPECT_TRUE (bank->isLiveRandomActive (slot));
    EXPECT_TRUE (sameSnapshot (publishedOf (*bank, slot), makeLaneSnapshot (pattern)));
    EXPECT_FALSE (bank->setPattern (slot, pattern));

    // Same settings: the scheduled variation survives.
    ASSERT_TRUE (bank->advanceLiveRandom (7, true));
    // Only lane values change here. The schedule depends on the live random settings, so it stays
    // valid.
    pattern.steps.fill (0.9f);
    EXPECT_FALSE (bank->setPattern (slot, pattern));
    EXPECT_TRUE (bank->swapScheduledVariations (8));

    // Other settings: the scheduled variation is dropped, and the next poll generates again.
    ASSERT_TRUE (bank->advanceLiveRandom (11, true));
    const auto playing = publishedOf (*bank, slot);
    pattern.liveRandom.max[PatternLanes::grain] = 0.5f;
    EXPECT_FALSE (bank->setPattern (slot, pattern));
    EXPECT_FALSE (bank->swapScheduledVariations (12));
    // Dropping the schedule must not disturb what is being heard: the published snapshot stays as
    // it was.
    EXPECT_TRUE (sameSnapshot (publishedOf (*bank, slot), playing));
    EXPECT_TRUE (bank->advanceLiveRandom (11, true));
    EXPECT_TRUE (bank->swapScheduledVariations (12));

    // No lane enabled: inactive at once, and the live pattern is the stored one.
    auto off = pattern;
    off.liveRandom.enabled = { false, false, false, false, false, false };
    EXPECT_FALSE (bank->setPattern (slot, off));
    EXPECT_FALSE (bank->isLiveRandomActive (slot));
    EXPECT_FALSE (bank->isAnyLiveRandomActive());
    EXPECT_TRUE (bank->getLivePattern (slot).equals (off));
    // Bar 16 would be due at an interval of 4, so the false result comes from the slot being
    // inactive.
    EXPECT_FALSE (bank->advanceLiveRandom (15, true));
}

TEST (PatternSlotBank, ReplaceDropsTheScheduledVariation)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    bank->replacePattern (slot, livePattern (4));
    ASSERT_TRUE (bank->advanceLiveRandom (7, true));

    // The gate level differs from the first pattern's 0.5, so a leftover variation would show in
    // the comparison below.
    const auto stored = livePattern (4, 0.1f);
    bank->replacePattern (slot, stored);
    EXPECT_FALSE (bank->swapScheduledVariations (8));
    EXPECT_TRUE (bank->getLivePattern (slot).equals (stored));

    // A store resets the generation marker, so bar 8 can be generated again.
    EXPECT_TRUE (bank->advanceLiveRandom (7, true));
}

TEST (PatternSlotBank, IntervalIsClampedAndSlotsAreIndependent)
{
    const auto bank = std::make_unique<PatternSlotBank>();
    // An interval of 0 is raised to 1 and 100 is lowered to 64. Slot 2, never stored to, also
    // reports 1.
    auto p = livePattern (0);
    bank->replacePattern (0, p);
    p.liveRandom.intervalBars = 100;
    bank->replacePattern (1, p);
    EXPECT_EQ (bank->getIntervalBars (0), 1);
    EXPECT_EQ (bank->getIntervalBars (1), 64);
    EXPECT_EQ (bank->getIntervalBars (2), 1);

    EXPECT_TRUE (bank->advanceLiveRandom (2, true)); // slot 0 only (3 is not a multiple of 64)
    EXPECT_TRUE (bank->swapScheduledVariations (3));
    // The swap reports true if any slot swapped, so the pattern of slot 1 is what proves it was
    // left alone.
    EXPECT_TRUE (bank->getLivePattern (1).equals (p));
    EXPECT_TRUE (bank->advanceLiveRandom (63, true)); // both
    EXPECT_TRUE (bank->swapScheduledVariations (64));
    // Bar 64 is a multiple of both 1 and 64, so this time slot 1 has a variation too.
    EXPECT_FALSE (bank->getLivePattern (1).equals (p));
}
