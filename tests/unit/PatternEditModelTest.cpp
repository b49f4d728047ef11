/*
 * Checks the editing rules behind the pattern editor without a window or a processor. A slot
 * index, a factory pattern and a pattern to edit go in, lane and step calls change the pending
 * edit, and the tests read that edit back. Most calls return whether they changed something, and
 * the tests rely on this to tell a refused or empty change from a real one. The live view is a
 * separate picture laid over the edit and does not alter it.
 */
#include "UI/Pattern/PatternEditModel.h"

#include <gtest/gtest.h>

namespace
{
    // Bit n stands for step n, so steps 1 and 7 give 2 + 128 = 130. The cast comes before the
    // shift, so the shift is done in 64 bits.
    uint64_t maskOf (std::initializer_list<int> steps)
    {
        uint64_t mask = 0;
        for (int s : steps)
            mask |= (uint64_t) 1 << s;
        return mask;
    }

    // A 16-step pattern whose lanes all differ from step to step.
    VolumePattern shaped16 (const juce::String& name = "PAT 4")
    {
        // The values lie inside the limits that normalise enforces, with whole-number pitches from
        // -8 to 7, so normalising does not bend the lanes.
        VolumePattern p (16, name);
        for (int i = 0; i < 16; ++i)
        {
            p.steps.set (i, (float) (i % 4) / 3.0f);
            p.widthSteps.set (i, 0.1f * (float) i);
            p.panSteps.set (i, i % 2 == 0 ? -0.5f : 0.5f);
            p.pitchSteps.set (i, (float) (i - 8));
            p.timeSteps.set (i, 0.25f + 0.02f * (float) i);
            p.grainSteps.set (i, 0.05f * (float) i);
        }
        return p;
    }

    struct Model : ::testing::Test
    {
        // One pattern serves as both the factory version and the edit, so differences between them
        // come from the test's own changes. Slot and factory pattern are set before the load.
        void load (const VolumePattern& p, int slot = 3)
        {
            model.setSlotIndex (slot);
            model.setFactoryPattern (p);
            model.loadPattern (p);
        }

        PatternEditModel model;
    };
}

TEST_F (Model, WritesTheLaneValueThatTheGridHeightStandsFor)
{
    // The height is clamped to 0 to 1, pulled to a nearby grid line, then scaled to the lane's
    // range. Pitch 0.97 shows the order: 24 x 0.97 - 12 = 11.28 would round to 11, but the snap to
    // 1 gives 12. Pan 0.78 snaps to 0.75, which is 0.5, while volume 0.62 is too far from a line
    // and stays.
    struct Case { int lane; float height; float expected; };
    const Case cases[] = {
        { PatternLanes::pitch, 0.6f, 2.0f },    // 24 x 0.6 - 12 = 2.4 rounds to +2
        { PatternLanes::pitch, 0.97f, 12.0f },  // snapped to the top line
        { PatternLanes::pitch, 0.27f, -6.0f },  // snapped to the quarter line
        { PatternLanes::pitch, 0.52f, 0.0f },
        { PatternLanes::pitch, 0.03f, -12.0f },
        { PatternLanes::width, 0.3f, 0.6f },
        { PatternLanes::pan, 0.78f, 0.5f },
        { PatternLanes::pan, -3.0f, -1.0f },    // clamped before snapping
        { PatternLanes::volume, 0.62f, 0.62f },
        { PatternLanes::time, 1.5f, 1.0f },
        { PatternLanes::grain, 0.46f, 0.5f },
    };

    for (const auto& c : cases)
    {
        load (VolumePattern (16, "PAT 4"));
        // Volume is exempt because selecting the lane that is already selected may report no
        // change.
        ASSERT_TRUE (model.selectLane (c.lane) || c.lane == PatternLanes::volume);
        model.setStepValue (5, c.height);
        EXPECT_FLOAT_EQ (model.getPendingEdit().getLane (c.lane)[5], c.expected) << "lane " << c.lane << " at " << c.height;
    }
}

TEST_F (Model, DropsChangesOfHalfAThousandthAndTracksTheEditedFlag)
{
    load (VolumePattern (16, "PAT 4"));
    EXPECT_FALSE (model.isEdited());

    EXPECT_TRUE (model.setStepValue (2, 0.6f));
    EXPECT_TRUE (model.isEdited());
    EXPECT_EQ (model.getLastWrittenStep(), 2);
    // The stored value is still 0.6, so 0.0004 is dropped while the 0.001 of the next call goes
    // through.
    EXPECT_FALSE (model.setStepValue (2, 0.6004f));
    EXPECT_TRUE (model.setStepValue (2, 0.601f));

    // Back at the loaded value the flag clears, so it reflects a comparison and not merely that a
    // write took place.
    EXPECT_TRUE (model.setStepValue (2, 1.0f));
    EXPECT_FALSE (model.isEdited());
    // A 16-step pattern takes indices 0 to 15. The neighbours on both sides are refused without a
    // write.
    EXPECT_FALSE (model.setStepValue (-1, 0.5f));
    EXPECT_FALSE (model.setStepValue (16, 0.5f));
}

TEST_F (Model, LockedStepsAndALockedPatternRefuseWrites)
{
    load (VolumePattern (16, "PAT 4"));
    EXPECT_TRUE (model.toggleStepLock (5));
    EXPECT_EQ (model.getPendingEdit().liveRandom.locked[0], maskOf ({ 5 }));
    EXPECT_FALSE (model.setStepValue (5, 0.0f));
    EXPECT_TRUE (model.setStepValue (4, 0.0f));

    auto locked = VolumePattern (16, "PAT 4");
    locked.locked = true;
    // Differs from the factory pattern set below, so Reset has a change to make on the locked
    // pattern.
    locked.steps.set (0, 0.0f);
    model.setFactoryPattern (VolumePattern (16, "PAT 4"));
    model.loadPattern (locked);
    // Taken after the load, so the comparison below shows that the refused calls left no partial
    // change.
    const auto before = model.getPendingEdit();

    EXPECT_FALSE (model.setStepValue (1, 0.0f));
    EXPECT_FALSE (model.toggleStepCount());
    EXPECT_FALSE (model.toggleLaneLiveRandom());
    LiveRandomConfig config;
    config.enabled[1] = true;
    EXPECT_FALSE (model.setLiveRandomConfig (config));
    EXPECT_TRUE (model.getPendingEdit().equals (before));

    // Step locks, Reset and Restore still work on a locked pattern.
    EXPECT_TRUE (model.toggleStepLock (3));
    EXPECT_TRUE (model.canResetLane());
    EXPECT_TRUE (model.resetLane (PatternLanes::volume));
    EXPECT_FLOAT_EQ (model.getPendingEdit().steps[0], 1.0f);
    // The lock just put on step 3 is gone: resetting the lane clears its step locks along with its
    // values.
    EXPECT_EQ (model.getPendingEdit().liveRandom.locked[0], 0u);
    EXPECT_TRUE (model.restoreFactoryPattern());
    // Restoring takes over the factory pattern's own flag, which is how the pattern becomes
    // unlocked here.
    EXPECT_FALSE (model.getPendingEdit().locked);
}

TEST_F (Model, VolumeLiveRandomAddsTheSlotsDefaultGateLocks)
{
    // For slot 3 the locks fall on the first step of each quarter: every 8 steps of 32, every 4 of
    // 16. Slot 0 and the unset index -1 get none.
    struct Case { int slot; int steps; uint64_t locks; };
    const Case cases[] = {
        { 3, 32, maskOf ({ 0, 8, 16, 24 }) },
        { 3, 16, maskOf ({ 0, 4, 8, 12 }) },
        { 0, 32, 0 },
        { -1, 16, 0 },
    };

    for (const auto& c : cases)
    {
        load (VolumePattern (c.steps, "PAT 4"), c.slot);
        ASSERT_TRUE (model.toggleLaneLiveRandom());
        EXPECT_TRUE (model.getPendingEdit().liveRandom.enabled[0]);
        EXPECT_EQ (model.getPendingEdit().liveRandom.locked[0], c.locks) << "slot " << c.slot << ", " << c.steps;

        // Turning it off keeps the locks; another lane adds none.
        ASSERT_TRUE (model.toggleLaneLiveRandom());
        EXPECT_EQ (model.getPendingEdit().liveRandom.locked[0], c.locks);
        model.selectLane (PatternLanes::width);
        model.toggleLaneLiveRandom();
        EXPECT_EQ (model.getPendingEdit().liveRandom.locked[1], 0u);
    }
}

TEST_F (Model, StepCountRoundTripMatchesThePatternResampling)
{
    auto pattern = shaped16();
    pattern.liveRandom.locked[2] = maskOf ({ 1, 7 });
    load (pattern);

    auto expected = PatternEditModel::normalise (pattern);
    expected.setStepCount (32);
    ASSERT_TRUE (model.toggleStepCount());
    EXPECT_EQ (model.getStepCount(), 32);
    EXPECT_TRUE (model.getPendingEdit().equals (expected));
    // Doubling turns step n into 2n and 2n + 1, and the locks follow: 1 becomes 2 and 3, 7 becomes
    // 14 and 15.
    EXPECT_EQ (model.getPendingEdit().liveRandom.locked[2], maskOf ({ 2, 3, 14, 15 }));
    EXPECT_TRUE (model.isEdited());

    expected.setStepCount (16);
    ASSERT_TRUE (model.toggleStepCount());
    EXPECT_EQ (model.getStepCount(), 16);
    EXPECT_TRUE (model.getPendingEdit().equals (expected));
    // Growing and shrinking again must lose nothing, so the edit equals the loaded pattern and no
    // longer counts as edited.
    EXPECT_TRUE (model.getPendingEdit().equals (PatternEditModel::normalise (pattern)));
    EXPECT_FALSE (model.isEdited());
}

TEST_F (Model, ResetComparesWithTheFactoryLaneResampledToTheEditsLength)
{
    const auto factory = shaped16();
    // The same pattern at twice the length, so edit and factory lane differ in size but not in
    // content.
    auto grown = factory;
    grown.setStepCount (32);

    model.setSlotIndex (3);
    model.setFactoryPattern (factory);
    model.loadPattern (grown);
    model.selectLane (PatternLanes::width);

    // Sizes differ, so Reset is offered, but the resampled factory lane is the same: nothing changes.
    EXPECT_TRUE (model.canResetLane());
    EXPECT_FALSE (model.resetLane (PatternLanes::width));

    // Gives the reset two things to take back, a step value and the lane's live random settings.
    // The result is then compared with the untouched grown pattern.
    model.setStepValue (31, 0.0f);
    auto config = model.getPendingEdit().liveRandom;
    config.enabled[1] = true;
    config.min[1] = 0.5f;
    model.setLiveRandomConfig (config);
    EXPECT_TRUE (model.resetLane (PatternLanes::width));
    EXPECT_TRUE (model.getPendingEdit().equals (grown));
    // The reset replaced the lane's values, so the memory of the last written step is dropped too.
    EXPECT_EQ (model.getLastWrittenStep(), PatternEditModel::noStep);

    // The pitch scale belongs to the pitch lane's reset.
    config = model.getPendingEdit().liveRandom;
    config.pitchIntervals = 2;
    model.setLiveRandomConfig (config);
    // Only the pitch scale differs now, so resetting the width lane finds nothing to do and must
    // leave the scale alone.
    EXPECT_FALSE (model.resetLane (PatternLanes::width));
    model.selectLane (PatternLanes::pitch);
    EXPECT_TRUE (model.canResetLane());
    EXPECT_TRUE (model.resetLane (PatternLanes::pitch));
    EXPECT_EQ (model.getPendingEdit().liveRandom.pitchIntervals, 0);
}

TEST_F (Model, LiveViewTakesTheUnlockedStepsOfLiveLanes)
{
    auto pattern = VolumePattern (16, "PAT 4");
    pattern.liveRandom.enabled[PatternLanes::volume] = true;
    pattern.liveRandom.enabled[PatternLanes::grain] = true;
    pattern.liveRandom.locked[PatternLanes::volume] = maskOf ({ 0 });
    load (pattern);

    auto live = pattern;
    // The live values differ from the edit's in three lanes, though width is not live, so a lane
    // or step taken by mistake shows up.
    for (int i = 0; i < 16; ++i)
    {
        live.steps.set (i, 0.25f);
        live.grainSteps.set (i, 0.75f);
        live.widthSteps.set (i, 2.0f);
    }

    model.showLivePattern (live, false);
    ASSERT_TRUE (model.isShowingLive());
    const auto& shown = model.getShownPattern();
    EXPECT_FLOAT_EQ (shown.steps[0], 1.0f);        // locked step keeps the edit
    EXPECT_FLOAT_EQ (shown.steps[1], 0.25f);
    EXPECT_FLOAT_EQ (shown.grainSteps[9], 0.75f);
    EXPECT_FLOAT_EQ (shown.widthSteps[9], 1.0f);   // not a live lane

    // The second argument holds back the selected lane only: volume returns to the edit's 1 while
    // grain still shows the live 0.75.
    model.showLivePattern (live, true);            // VOL is selected: keep its own values
    EXPECT_FLOAT_EQ (model.getShownPattern().steps[1], 1.0f);
    EXPECT_FLOAT_EQ (model.getShownPattern().grainSteps[9], 0.75f);

    // A live pattern of another length is brought to the edit's.
    auto live32 = live;
    live32.setStepCount (32);
    model.showLivePattern (live32, false);
    EXPECT_EQ (model.getShownPattern().steps.size(), 16);
    EXPECT_FLOAT_EQ (model.getShownPattern().steps[1], 0.25f);

    // Any change of the edit goes back to showing it.
    model.setStepValue (3, 0.0f);
    EXPECT_FALSE (model.isShowingLive());
    // The edit above already ended the live view, so there is nothing left to clear.
    EXPECT_FALSE (model.clearLiveView());
}

TEST_F (Model, NormalisingClampsPanWidthPitchAndTimeOnly)
{
    // The length 20 is not one the editor offers and becomes 16. Pitch 2.5 rounds up to 3, and -20
    // stops at -12. Volume 1.5 and grain 4 pass through unchanged.
    VolumePattern p (20, "PAT 2");
    p.steps.set (0, 1.5f);
    p.widthSteps.set (0, 3.0f);
    p.panSteps.set (0, -2.0f);
    p.pitchSteps.set (0, 2.5f);
    p.pitchSteps.set (1, -20.0f);
    p.timeSteps.set (0, -0.5f);
    p.grainSteps.set (0, 4.0f);

    const auto n = PatternEditModel::normalise (p);
    EXPECT_EQ (n.length, 16);
    EXPECT_FLOAT_EQ (n.steps[0], 1.5f);
    EXPECT_FLOAT_EQ (n.widthSteps[0], 2.0f);
    EXPECT_FLOAT_EQ (n.panSteps[0], -1.0f);
    EXPECT_FLOAT_EQ (n.pitchSteps[0], 3.0f);
    EXPECT_FLOAT_EQ (n.pitchSteps[1], -12.0f);
    EXPECT_FLOAT_EQ (n.timeSteps[0], 0.0f);
    EXPECT_FLOAT_EQ (n.grainSteps[0], 4.0f);
}

TEST_F (Model, UnavailablePanFallsBackToVolume)
{
    load (VolumePattern (16, "PAT 4"));
    ASSERT_TRUE (model.selectLane (PatternLanes::pan));
    // Taking pan away while it is selected moves the selection, and the call reports that.
    // Repeating it below changes nothing and returns false.
    EXPECT_TRUE (model.setPanAvailable (false));
    EXPECT_EQ (model.getSelectedLane(), PatternLanes::volume);
    EXPECT_FALSE (model.selectLane (PatternLanes::pan));
    EXPECT_FALSE (model.setPanAvailable (false));
}
