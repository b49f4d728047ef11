/*
 * Drives a PatternEditor with synthetic mouse and key events and checks what comes out: the
 * pending edit, the callbacks it fires, and the pixels and areas it paints. The first fixture
 * wires the callbacks to a list and counters and loads a 16-step pattern into slot 3. Its tests
 * turn a step and a height into a point, send events there, then read the pending edit back.
 * Drawing tests compare snapshots of the same editor before and after one change. The second
 * fixture shows the editor on the desktop, because it measures which area a change repaints, and
 * it must let earlier paints finish before making that change.
 */
#include "GuiTestSupport.h"

#include "Patterns/PatternLibrary.h"
#include "UI/Pattern/PatternEditor.h"
#include "UI/Theme/LaneColours.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using Control = PatternEditor::HeaderControl;
    // Painted behind the editor in snapshots. The narrow-size check also uses it as the colour
    // that the editor's own pixels must differ from.
    const juce::Colour background (0xff070707);

    // Builds a lock mask in which bit n stands for step n, so { 5 } gives 32 and { 5, 9 } gives
    // 544. The cast to 64 bits comes before the shift, because shifting an int would be undefined
    // for steps from 32 on. Steps must lie in 0 to 63; a repeated step changes nothing, and an
    // empty list gives 0.
    uint64_t maskOf (std::initializer_list<int> steps)
    {
        uint64_t mask = 0;
        for (int s : steps)
            mask |= (uint64_t) 1 << s;
        return mask;
    }

    // Every lane moves away from neutral, so each tab has something to show.
    VolumePattern shaped (int count, const juce::String& name = "PAT 4")
    {
        VolumePattern p (count, name);
        for (int i = 0; i < count; ++i)
        {
            // Runs from 0 at the first step to exactly 1 at the last. The count must be at least
            // 2, since a count of 1 would divide zero by zero.
            const float t = (float) i / (float) (count - 1);
            // Repeats 1, 0, 0.5, 0 over every four steps.
            p.steps.set (i, i % 4 == 0 ? 1.0f : (i % 4 == 2 ? 0.5f : 0.0f));
            p.widthSteps.set (i, 2.0f * t);
            p.panSteps.set (i, i % 2 == 0 ? -0.6f : 0.6f);
            // Goes -12, -7, -2, 3, 8 and starts again at step 5, so the values are whole semitones
            // that stay within the lane's range of -12 to 12.
            p.pitchSteps.set (i, (float) ((i * 5) % 25 - 12));
            p.timeSteps.set (i, 0.5f + 0.4f * std::sin ((float) i));
            p.grainSteps.set (i, t * t);
        }
        return p;
    }

    // Each test gets a fresh editor. The callbacks capture this, and the editor is a member, so
    // they cannot outlive the data they write to.
    class Editor : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Some tests use fixed coordinates, such as { 400, 355 } for a spot with no tooltip,
            // and these hold for this size. A new size here means checking them again.
            editor.setSize (728, 360);
            editor.onPendingEditChanged = [this] (const VolumePattern& p) { reported.push_back (p); };
            editor.onSave = [this] { ++saves; };
            editor.onDiscard = [this] { ++discards; };
            editor.onOpenLiveRandomizer = [this] { ++randomizerOpens; };
            open (VolumePattern (16, "PAT 4"), 3);
        }

        // Puts the editor in a known state and clears the reports last, so that a test counts just
        // the reports its own actions cause. The counters for save, discard and randomizer are not
        // reset. The default factory pattern is the same neutral 16-step pattern that SetUp loads.
        void open (const VolumePattern& pattern, int slot, const VolumePattern& factory = VolumePattern (16, "PAT 4"))
        {
            editor.setSlotIndex (slot);
            editor.loadPattern (pattern);
            editor.setFactoryPattern (factory);
            reported.clear();
        }

        // Gives the centre of a step's column at a height from 0 (bottom) to 1 (top). Since y
        // grows downwards the height is inverted: 0.25 lies three quarters of the row height below
        // the grid's top. The layout is read on every call, so the result stays right after the
        // step count or size changes.
        juce::Point<float> at (int step, float value)
        {
            const auto grid = editor.getGridLayout();
            return { (float) grid.left + ((float) step + 0.5f) * grid.cellWidth,
                     (float) grid.top + (1.0f - value) * grid.rowHeight };
        }

        juce::Point<float> centreOf (Control control)
        {
            return editor.getHeaderLayout().bounds (control).toFloat().getCentre();
        }

        void clickControl (Control control) { GuiTest::click (editor, centreOf (control)); }

        // Reads the pending edit, not the reports, so it also shows a change that was made without
        // a callback.
        float value (int lane, int step) const { return editor.getPendingEdit().getLane (lane)[step]; }

        // One stroke with the left button: pressed at the first point, dragged
        // through the others, released at the last; the events a hand sends,
        // however far apart.
        void stroke (const std::vector<juce::Point<float>>& points)
        {
            // The list needs at least one point, as front() and back() are undefined on an empty
            // one. Every later event carries the press position, and a stroke of one point is
            // released as a plain click without a drag.
            const auto mods = juce::ModifierKeys::leftButtonModifier;
            const auto from = points.front();
            editor.mouseDown (GuiTest::mouseEvent (editor, from, mods));
            for (size_t i = 1; i < points.size(); ++i)
                editor.mouseDrag (GuiTest::mouseEvent (editor, points[i], mods, 1, from, true));
            editor.mouseUp (GuiTest::mouseEvent (editor, points.back(), mods, 1, from, points.size() > 1));
        }

        void selectLane (int lane) { clickControl (PatternEditorLayout::laneTab (lane)); }

        // Must stay above the editor: members are built in this order and destroyed in reverse, so
        // JUCE is running for the component's whole life.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        PatternEditor editor;
        // Holds one copy of the pattern for each onPendingEditChanged call since the last clear,
        // oldest first.
        std::vector<VolumePattern> reported;
        int saves = 0, discards = 0, randomizerOpens = 0;
    };
}

TEST_F (Editor, DragAcrossALockedStepWritesOnlyItsNeighbours)
{
    // A right-click on a step locks it in the selected lane. That is a reported change too, so the
    // list is cleared before the drag is counted.
    GuiTest::rightClick (editor, at (5, 0.5f));
    ASSERT_EQ (editor.getPendingEdit().liveRandom.locked[0], maskOf ({ 5 }));
    reported.clear();

    // The last point stays on step 7 at a height of 0.01, which snaps to the 0 already written
    // there. That leaves steps 3, 4, 6 and 7 as the four reports.
    GuiTest::drag (editor, at (3, 0.0f), { at (4, 0.0f), at (5, 0.0f), at (6, 0.0f), at (7, 0.0f), at (7, 0.01f) });

    for (int step : { 3, 4, 6, 7 })
        EXPECT_FLOAT_EQ (value (PatternLanes::volume, step), 0.0f) << step;
    EXPECT_FLOAT_EQ (value (PatternLanes::volume, 5), 1.0f);
    EXPECT_FLOAT_EQ (value (PatternLanes::volume, 2), 1.0f);
    EXPECT_EQ (reported.size(), 4u) << "one report per written step; the locked step and the repeat send nothing";
    EXPECT_TRUE (reported.back().equals (editor.getPendingEdit()));
    EXPECT_TRUE (editor.isEdited());
}

// What a fast hand sends: a press on the first step and one or two drag events
// further on. Every step the stroke passed is written, in every lane, in
// either direction, also when the last event lies outside the grid.
TEST_F (Editor, AFastStrokeWritesEveryStepItPasses)
{
    const auto grid = editor.getGridLayout();
    // Six pixels outside the grid on either side, which is still inside the 8-pixel margin that
    // belongs to the end steps.
    const float left = (float) grid.left - 6.0f, right = (float) (grid.left + grid.width) + 6.0f;
    const auto y = [&] (float height) { return (float) grid.top + (1.0f - height) * grid.rowHeight; };

    // The expected values are indexed by lane, and one height means something different in each. A
    // height of 0.25 is 0.5 on the width scale of 0 to 2, -0.5 on the pan scale of -1 to 1, and -6
    // on the pitch scale of -12 to 12.
    struct Case { const char* name; std::vector<juce::Point<float>> points; float expected[PatternLanes::count]; };
    const Case cases[] = {
        { "left to right, one drag event", { { left, y (0.25f) }, { right, y (0.25f) } }, { 0.25f, 0.5f, -0.5f, -6.0f, 0.25f, 0.25f } },
        { "right to left, two drag events", { { right, y (0.75f) }, { 300.0f, y (0.75f) }, { left, y (0.75f) } },
          { 0.75f, 1.5f, 0.5f, 6.0f, 0.75f, 0.75f } },
        // The one drag event lies well past the grid's margin: the steps up to the grid's end.
        { "out past the end", { at (0, 0.25f), { right + 40.0f, y (0.25f) } },
          { 0.25f, 0.5f, -0.5f, -6.0f, 0.25f, 0.25f } },
    };

    for (const auto& c : cases)
    {
        for (int lane = 0; lane < PatternLanes::count; ++lane)
        {
            // Reloads the neutral pattern, so a step the stroke misses shows up as neutral and not
            // as a value left by the case before.
            open (VolumePattern (16, "PAT 4"), 3);
            selectLane (lane);
            ASSERT_EQ (editor.getSelectedLane(), lane);
            stroke (c.points);

            for (int step = 0; step < 16; ++step)
                EXPECT_FLOAT_EQ (value (lane, step), c.expected[lane]) << c.name << ", lane " << lane << ", step " << step;
            // The steps one event passes are reported together: the first case writes 16 steps
            // with a press and one drag, so two reports at most.
            EXPECT_LE (reported.size(), c.points.size()) << "at most one report per event";
            ASSERT_FALSE (reported.empty());
            EXPECT_TRUE (reported.back().equals (editor.getPendingEdit()));
        }
    }
}

TEST_F (Editor, AFastStrokeSkipsTheLockedStepsItPasses)
{
    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        open (VolumePattern (16, "PAT 4"), 3);
        selectLane (lane);
        GuiTest::rightClick (editor, at (5, 0.5f));
        GuiTest::rightClick (editor, at (9, 0.5f));
        // Locks are kept per lane, so the mask is read from the lane just selected. Both locks
        // must be in place first, or the stroke below would prove nothing about skipping.
        ASSERT_EQ (editor.getPendingEdit().liveRandom.locked[(size_t) lane], maskOf ({ 5, 9 }));

        stroke ({ at (0, 0.0f), at (15, 0.0f) });

        // The lane's value for the bottom of the grid, which unlocked steps must take. Locked
        // steps keep the neutral value they were loaded with; in the volume lane that is 1 against
        // a floor of 0.
        const auto floor = PatternEditModel::laneValueFor (lane, 0.0f);
        for (int step = 0; step < 16; ++step)
        {
            const bool locked = step == 5 || step == 9;
            EXPECT_FLOAT_EQ (value (lane, step), locked ? PatternLanes::neutral[lane] : floor) << "lane " << lane << ", step " << step;
        }
    }
}

// A slow stroke sends an event on every step; a fast one along the same line a
// few: both leave the same lane (to the last digits of a float), a ramp that
// follows the line.
TEST_F (Editor, AFastStrokeWritesWhatASlowOneAlongTheSameLineDoes)
{
    // A straight line from 0.1 at step 0 to 0.9 at step 15. Step 6 lies on it at 0.42, so a fast
    // stroke with a point there follows the same line as one that jumps straight to the end.
    const auto height = [] (int step) { return 0.1f + 0.8f * (float) step / 15.0f; };

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        std::vector<juce::Point<float>> slowPoints;
        for (int step = 0; step < 16; ++step)
            slowPoints.push_back (at (step, height (step)));

        open (VolumePattern (16, "PAT 4"), 3);
        selectLane (lane);
        stroke (slowPoints);
        const auto slow = editor.getPendingEdit().getLane (lane);

        // One stroke crosses all 15 intervals in a single drag event, the other splits them into 6
        // and 9. The second shows that filling resumes correctly from a point in the middle.
        for (const auto& fastPoints : { std::vector<juce::Point<float>> { at (0, height (0)), at (15, height (15)) },
                                        std::vector<juce::Point<float>> { at (0, height (0)), at (6, height (6)), at (15, height (15)) } })
        {
            open (VolumePattern (16, "PAT 4"), 3);
            selectLane (lane);
            stroke (fastPoints);
            const auto fast = editor.getPendingEdit().getLane (lane);
            ASSERT_EQ (fast.size(), 16);
            for (int step = 0; step < 16; ++step)
                EXPECT_NEAR (fast[step], slow[step], 1.0e-4f) << "lane " << lane << ", " << fastPoints.size() << " events, step " << step;
        }

        // The line itself, snapped to the lane: it rises from step to step.
        for (int step = 0; step < 16; ++step)
            EXPECT_NEAR (slow[step], PatternLanes::clampToRange (lane, PatternEditModel::laneValueFor (lane, PatternEditModel::snapValue (height (step)))),
                         1.0e-4f)
                << "lane " << lane << ", step " << step;
        // The values expected above come from PatternEditModel itself, so this checks the
        // direction independently of its conversion.
        EXPECT_GT (slow[15], slow[0]);
    }
}

TEST_F (Editor, HeightsWriteLaneValuesWithSnapping)
{
    clickControl (Control::lanePit);
    ASSERT_EQ (editor.getSelectedLane(), PatternLanes::pitch);

    struct Case { float height; float semitones; };
    // Pitch spans 24 semitones, so a height h lies at 24h - 12, and each case ends on the nearest
    // whole semitone: 0.6 gives 2.4 and becomes 2, 0.27 gives -5.52 and becomes -6, 0.98 gives
    // 11.52 and becomes 12.
    const Case cases[] = { { 0.6f, 2.0f }, { 0.27f, -6.0f }, { 0.76f, 6.0f }, { 0.98f, 12.0f }, { 0.0f, -12.0f } };
    for (const auto& c : cases)
    {
        GuiTest::click (editor, at (2, c.height));
        EXPECT_FLOAT_EQ (value (PatternLanes::pitch, 2), c.semitones) << c.height;
    }

    // The top row gives 1 and the bottom row 0; the 8-pixel margins belong to the end steps.
    clickControl (Control::laneVol);
    const auto grid = editor.getGridLayout();
    GuiTest::click (editor, { (float) grid.left - 6.0f, (float) (grid.top + grid.height - 1) });
    EXPECT_FLOAT_EQ (value (PatternLanes::volume, 0), 0.0f);
    GuiTest::click (editor, { (float) (grid.left + grid.width + 6), (float) grid.top - 4.0f });
    EXPECT_FLOAT_EQ (value (PatternLanes::volume, 15), 1.0f);
    // Nine pixels out is one past the margin, so this press belongs to no step.
    GuiTest::click (editor, { (float) (grid.left + grid.width + 9), (float) grid.top });
    // Five reports come from the pitch clicks and one from volume step 0. The click on step 15
    // writes the 1 that was already there, so it adds none.
    EXPECT_EQ (reported.size(), 6u) << "outside the margin nothing is written";
}

TEST_F (Editor, LockedEditRefusesChangesButKeepsLocksRestoreAndReset)
{
    auto locked = VolumePattern (16, "PAT 4");
    locked.locked = true;
    // Moves one volume step off neutral, so that the lane has something for Reset to undo later.
    locked.steps.set (0, 0.0f);
    open (locked, 3);

    // Four ways to change the pattern follow: drawing, the step count, the live-random toggle and
    // a configuration set from outside. A locked pattern must refuse them all without sending a
    // report.
    GuiTest::drag (editor, at (1, 0.0f), { at (2, 0.0f) });
    clickControl (Control::stepCount);
    GuiTest::rightClick (editor, centreOf (Control::liveRandom));
    LiveRandomConfig config;
    config.enabled[2] = true;
    editor.setLiveRandomConfig (config);
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (editor.getPendingEdit().length, 16);
    EXPECT_FALSE (editor.getPendingEdit().liveRandom.anyLaneEnabled());

    clickControl (Control::liveRandom);
    EXPECT_EQ (randomizerOpens, 1) << "the settings still open";

    // Step locks remain editable while the pattern itself is locked, and the change is reported as
    // usual.
    GuiTest::rightClick (editor, at (6, 0.5f));
    EXPECT_EQ (editor.getPendingEdit().liveRandom.locked[0], maskOf ({ 6 }));
    ASSERT_EQ (reported.size(), 1u);

    ASSERT_TRUE (editor.canResetLane());
    // Reset brings the lane's values back to neutral and clears its step locks in one report. It
    // works even though drawing is refused.
    clickControl (Control::reset);
    EXPECT_EQ (reported.size(), 2u);
    EXPECT_EQ (editor.getPendingEdit().liveRandom.locked[0], 0u);
    EXPECT_FLOAT_EQ (value (PatternLanes::volume, 0), 1.0f);

    ASSERT_TRUE (editor.canRestore());
    // Restore brings back the factory pattern, whose locked flag is off, so the pattern becomes
    // editable again and there is nothing left to restore.
    clickControl (Control::restore);
    EXPECT_EQ (reported.size(), 3u);
    EXPECT_FALSE (editor.getPendingEdit().locked);
    EXPECT_FALSE (editor.canRestore());
}

TEST_F (Editor, VolumeLiveRandomByRightClickAddsTheDefaultGateLocks)
{
    struct Case { int slot; int steps; uint64_t locks; };
    // The default locks fall on every quarter of the pattern: every 8th step of 32, every 4th of
    // 16. Slot 0 gets none, although live random is still switched on there.
    const Case cases[] = { { 3, 32, maskOf ({ 0, 8, 16, 24 }) }, { 0, 32, 0 }, { 3, 16, maskOf ({ 0, 4, 8, 12 }) } };

    for (const auto& c : cases)
    {
        open (VolumePattern (c.steps, "PAT 4"), c.slot);
        GuiTest::rightClick (editor, centreOf (Control::liveRandom));
        // Switching on and adding the locks arrive as one report, so a listener does not see the
        // half-made state.
        ASSERT_EQ (reported.size(), 1u);
        EXPECT_TRUE (editor.getPendingEdit().liveRandom.enabled[0]);
        EXPECT_EQ (editor.getPendingEdit().liveRandom.locked[0], c.locks) << "slot " << c.slot << ", " << c.steps;
        EXPECT_EQ (randomizerOpens, 0);
    }
}

TEST_F (Editor, StepCountButtonResamplesBothWays)
{
    const auto pattern = shaped (16);
    open (pattern, 3);
    // Follows the same path as the button, through setStepCount. The second click resamples the
    // 32-step pattern and not the original, so expected must be carried on from one step to the
    // next and not rebuilt.
    auto expected = pattern;

    clickControl (Control::stepCount);
    expected.setStepCount (32);
    EXPECT_TRUE (editor.getPendingEdit().equals (expected));
    EXPECT_EQ (editor.getGridLayout().count, 32);

    clickControl (Control::stepCount);
    expected.setStepCount (16);
    EXPECT_TRUE (editor.getPendingEdit().equals (expected));
    EXPECT_EQ (reported.size(), 2u);
}

TEST_F (Editor, HeaderButtonsActOnReleaseOverThemselves)
{
    // Save is disabled while nothing is edited, so without this change the presses below would be
    // ignored for the wrong reason.
    GuiTest::click (editor, at (1, 0.0f));
    ASSERT_TRUE (editor.isEdited());

    // Pressed on Save, dragged over Reset and released in neither. The release must also clear the
    // pressed state.
    GuiTest::drag (editor, centreOf (Control::save), { centreOf (Control::reset), { 300.0f, 300.0f } });
    EXPECT_EQ (saves, 0);
    EXPECT_EQ (editor.getPressedControl(), Control::none);

    // Leaving the button and coming back before the release still counts as a click.
    GuiTest::drag (editor, centreOf (Control::save), { { 300.0f, 300.0f }, centreOf (Control::save) });
    EXPECT_EQ (saves, 1);

    clickControl (Control::cancel);
    EXPECT_EQ (discards, 1);
    EXPECT_TRUE (GuiTest::pressKey (editor, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (discards, 2);
    // A key the editor has no use for returns false, which lets JUCE offer it to other components.
    EXPECT_FALSE (GuiTest::pressKey (editor, juce::KeyPress ('a')));

    editor.onDiscard = nullptr;
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "consumed without a listener";
}

TEST_F (Editor, DisabledControlsTakeNoHoverTooltipOrPress)
{
    // Nothing has been edited yet, so Save is disabled and must behave as if the pointer were over
    // no control.
    GuiTest::mouseMove (editor, centreOf (Control::save));
    EXPECT_EQ (editor.getHoveredControl(), Control::none);
    EXPECT_EQ (editor.getTooltip(), "");
    GuiTest::click (editor, centreOf (Control::save));
    EXPECT_EQ (saves, 0);

    GuiTest::mouseMove (editor, centreOf (Control::stepCount));
    EXPECT_EQ (editor.getHoveredControl(), Control::stepCount);
    EXPECT_EQ (editor.getTooltip(), "16 or 32 steps.");

    // Pan is selected first so that taking it away has to move the selection; the editor falls
    // back to the volume lane, and the dead tab cannot be chosen again.
    clickControl (Control::lanePan);
    ASSERT_EQ (editor.getSelectedLane(), PatternLanes::pan);
    editor.setPanAvailable (false);
    EXPECT_EQ (editor.getSelectedLane(), PatternLanes::volume);
    GuiTest::mouseMove (editor, centreOf (Control::lanePan));
    EXPECT_EQ (editor.getHoveredControl(), Control::none);
    clickControl (Control::lanePan);
    EXPECT_EQ (editor.getSelectedLane(), PatternLanes::volume);
}

TEST_F (Editor, TooltipsOfHeaderGridAndScale)
{
    clickControl (Control::laneWid);
    const auto grid = editor.getGridLayout();

    struct Case { juce::Point<float> point; const char* tooltip; };
    // The grid and scale texts name the selected lane, which is why WID is chosen above. Steps are
    // counted from 1 for the user, so index 9 reads as step 10.
    const Case cases[] = {
        { centreOf (Control::laneTim), "Show the TIM lane." },
        { centreOf (Control::liveRandom), "Live random for this pattern. Click for settings. Right-click to turn it on or off." },
        { centreOf (Control::cancel), "Discard edits." },
        { { 10.0f, (float) grid.top + 20.0f }, "WID. M is mono, top is wide." },
        { at (9, 0.5f), "Step 10, WID. Drag to edit. Right-click to lock." },
        { { 400.0f, 355.0f }, "" },
    };
    for (const auto& c : cases)
    {
        GuiTest::mouseMove (editor, c.point);
        EXPECT_EQ (editor.getTooltip(), c.tooltip);
    }

    editor.mouseExit (GuiTest::mouseEvent (editor, { 0.0f, 0.0f }));
    EXPECT_EQ (editor.getTooltip(), "");
    EXPECT_EQ (editor.getHoveredControl(), Control::none);
}

TEST_F (Editor, PlayheadAndBarCount)
{
    editor.setPlayheadPosition (0.5f);
    EXPECT_EQ (editor.getPlayheadStep(), 8);
    // 0.51 of 16 steps is 8.16, still step 8, so the call changes nothing and the earlier 0.5
    // remains.
    editor.setPlayheadPosition (0.51f);
    EXPECT_FLOAT_EQ (editor.getPlayheadPosition(), 0.5f) << "the same step keeps the stored fraction";
    // Positions past the end are clamped to 1, and the step stops at 15, where 1.0 times 16 would
    // give 16. A negative position means no playhead, shown as step -1.
    editor.setPlayheadPosition (2.0f);
    EXPECT_EQ (editor.getPlayheadStep(), 15);
    EXPECT_FLOAT_EQ (editor.getPlayheadPosition(), 1.0f);
    editor.setPlayheadPosition (-0.1f);
    EXPECT_EQ (editor.getPlayheadStep(), -1);

    int asked = -1;
    // The negative answer tests the lower bound: once the update runs, -3 is shown as 0. The value
    // -1 stands for no count shown at all.
    editor.getBarsUntilLiveRandom = [&asked] (int argument) { asked = argument; return -3; };
    editor.updateLiveIndicators();
    EXPECT_EQ (editor.getBarsUntilLiveRandomShown(), -1) << "no playhead and no live lane: nothing to update";

    // With a playhead set, the same call now asks the callback and stores its answer.
    editor.setPlayheadPosition (0.25f);
    editor.updateLiveIndicators();
    EXPECT_EQ (asked, 0);
    EXPECT_EQ (editor.getBarsUntilLiveRandomShown(), 0);
    editor.getBarsUntilLiveRandom = [] (int) { return 3; };
    editor.updateLiveIndicators();
    EXPECT_EQ (editor.getBarsUntilLiveRandomShown(), 3);
}

// ---- Drawing

namespace
{
    // Sum of the three channels, from 0 for black to 765 for white; the test background comes to
    // 21. The thresholds in the drawing tests are on this scale.
    int brightness (const juce::Image& image, int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return c.getRed() + c.getGreen() + c.getBlue();
    }
}

TEST_F (Editor, NoGridBelowTheMinimumSize)
{
    struct Case { int w, h; bool grid; };
    // The width limit is pinned to the pixel, with 66 too small and 67 enough. The height is only
    // bracketed: 102 is too small and 110 is enough.
    const Case cases[] = { { 66, 300, false }, { 300, 102, false }, { 67, 300, true }, { 300, 110, true } };

    for (const auto& c : cases)
    {
        editor.setSize (c.w, c.h);
        const auto image = GuiTest::snapshotOverBackground (editor, background,
                                                            "editor-size-" + juce::String (c.w) + "x" + juce::String (c.h));
        // Takes one pixel below the header as the reference. If every pixel from row 47 down
        // matches it, leaving out the outermost pixel at the sides and bottom, then no grid was
        // drawn.
        const auto body = image.getPixelAt (c.w / 2, 47);
        bool uniform = true;
        for (int y = 47; y < c.h - 1; ++y)
            for (int x = 1; x < c.w - 1; ++x)
                uniform = uniform && image.getPixelAt (x, y) == body;
        EXPECT_EQ (uniform, ! c.grid) << c.w << "x" << c.h;
    }
}

TEST_F (Editor, BeatLinesAreStrongerThanStepLines)
{
    // With every step at 0 no volume bars cover the lines being measured.
    auto silent = VolumePattern (16, "PAT 4");
    for (auto& v : silent.steps)
        v = 0.0f;
    open (silent, 3);

    const auto image = GuiTest::snapshotOverBackground (editor, background, "editor-16-silent");
    const auto grid = editor.getGridLayout();
    const int y = grid.top + (int) (grid.rowHeight * 0.6f);
    const auto lineX = [&] (int i) { return juce::roundToInt ((float) grid.left + (float) i * grid.cellWidth); };
    // A quarter of the way into the second cell, so it lies clear of the lines at both cell edges.
    const int between = juce::roundToInt ((float) grid.left + 1.25f * grid.cellWidth);

    // Compares each beat line with the step line just right of it: 0 with 1, 4 with 5, and so on.
    for (int beat : { 0, 4, 8, 12 })
        EXPECT_GT (brightness (image, lineX (beat), y), brightness (image, lineX (beat + 1), y)) << beat;
    EXPECT_GT (brightness (image, lineX (1), y), brightness (image, between, y));
}

TEST_F (Editor, ScaleForEveryLaneButVolume)
{
    const auto grid = editor.getGridLayout();
    const int ax = grid.left - 8;
    const int middle = juce::roundToInt ((float) grid.top + grid.rowHeight * 0.5f) + 4;

    const auto volume = GuiTest::snapshotOverBackground (editor, background, "editor-scale-vol");
    clickControl (Control::laneWid);
    const auto width = GuiTest::snapshotOverBackground (editor, background, "editor-scale-wid");

    EXPECT_LT (brightness (volume, ax, middle), 60);
    EXPECT_GT (brightness (width, ax, middle), 300);
    // The same colour 12 pixels further left shows that the volume lane draws no scale mark here,
    // rather than just a dark one.
    EXPECT_EQ (volume.getPixelAt (ax, middle), volume.getPixelAt (ax - 12, middle));
}

TEST_F (Editor, PlayheadColumnFollowsThePhase)
{
    auto silent = VolumePattern (16, "PAT 4");
    for (auto& v : silent.steps)
        v = 0.0f;
    open (silent, 3);
    const auto grid = editor.getGridLayout();
    const int y = grid.top + 40;
    // Samples 0.3 of the way into the cell, away from the grid lines on its edges.
    const auto columnX = [&] (int step) { return juce::roundToInt ((float) grid.left + ((float) step + 0.3f) * grid.cellWidth); };

    const auto before = GuiTest::snapshotOverBackground (editor, background, "editor-silent-no-playhead");
    // 0.55 of 16 steps is 8.8, so step index 8 lights up, the ninth when counted from 1. Its
    // neighbours 7 and 9 must match the earlier picture exactly.
    editor.setPlayheadPosition (0.55f);
    const auto after = GuiTest::snapshotOverBackground (editor, background, "editor-silent-playhead-step-9");

    EXPECT_GT (after.getPixelAt (columnX (8), y).getBlue(), before.getPixelAt (columnX (8), y).getBlue());
    EXPECT_EQ (after.getPixelAt (columnX (9), y), before.getPixelAt (columnX (9), y));
    EXPECT_EQ (after.getPixelAt (columnX (7), y), before.getPixelAt (columnX (7), y));
}

TEST_F (Editor, PicturesOfEveryLaneAndSize)
{
    const PatternLibrary library;
    auto pattern = shaped (16);
    pattern.liveRandom.locked[PatternLanes::volume] = maskOf ({ 0, 4, 8, 12 });
    pattern.liveRandom.locked[PatternLanes::pitch] = maskOf ({ 3, 7 });
    pattern.liveRandom.enabled[PatternLanes::grain] = true;
    open (pattern, 3, library.getFactoryPattern (3));

    const auto layout = editor.getGridLayout();
    const juce::Rectangle<int> grid (layout.left, layout.top, layout.width, layout.height);
    const auto pixelsNear = [] (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
    {
        auto count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                count += GuiTest::nearColour (image.getPixelAt (x, y), colour, 24) ? 1 : 0;
        return count;
    };
    const auto differ = [] (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        return ! GuiTest::sameImage (a.getClippedImage (area), b.getClippedImage (area));
    };

    // Each lane's tab shows that lane's steps, in its own colour.
    const char* names[] = { "vol", "wid", "pan", "pit", "tim", "gra" };
    std::vector<juce::Image> lanes;
    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        clickControl (PatternEditorLayout::laneTab (lane));
        // The click left the pointer on a different tab each time. Parking it on the same button
        // gives all the pictures the same hover state.
        GuiTest::mouseMove (editor, centreOf (Control::restore));
        lanes.push_back (GuiTest::snapshotOverBackground (editor, background, juce::String ("editor-16-") + names[lane]));
        EXPECT_EQ (editor.getSelectedLane(), lane);
        // The lane colour is made opaque to match the finished pixels, and more than 100 of them
        // must come close to it for the steps to count as drawn.
        EXPECT_GT (pixelsNear (lanes.back(), grid, getLaneColour (lane).withAlpha (1.0f)), 100) << names[lane];
        // Compares every pair of lanes, and just inside the grid, so that a different highlighted
        // tab cannot pass for a different lane.
        for (int other = 0; other < lane; ++other)
            EXPECT_TRUE (differ (lanes[(size_t) other], lanes.back(), grid)) << names[other] << " and " << names[lane];
    }

    clickControl (Control::laneVol);
    clickControl (Control::stepCount);
    ASSERT_EQ (editor.getPendingEdit().length, 32);
    // 0.3 of 32 steps is 9.6, so the playhead stands on step 9, apart from the edit on step 5.
    editor.setPlayheadPosition (0.3f);
    GuiTest::click (editor, at (5, 0.0f));
    EXPECT_FLOAT_EQ (value (PatternLanes::volume, 5), 0.0f);
    GuiTest::mouseMove (editor, centreOf (Control::save));
    const auto edited = GuiTest::snapshotOverBackground (editor, background, "editor-32-vol-edited-playhead");
    EXPECT_TRUE (differ (lanes[PatternLanes::volume], edited, grid)) << "32 steps, one of them edited, and the playhead";
    const auto doubled = GuiTest::snapshotOverBackground (editor, background, "editor-32-vol-edited-playhead-x2", 2.0f);
    EXPECT_EQ (doubled.getBounds(), edited.getBounds() * 2);

    clickControl (Control::lanePit);
    // Taken just before live random is switched on, as the picture to compare with afterwards.
    const auto pitch = GuiTest::snapshot (editor);
    GuiTest::rightClick (editor, centreOf (Control::liveRandom));
    EXPECT_TRUE (editor.getPendingEdit().liveRandom.enabled[PatternLanes::pitch]);
    GuiTest::snapshotOverBackground (editor, background, "editor-32-pit-live");
    EXPECT_FALSE (GuiTest::sameImage (pitch, GuiTest::snapshot (editor))) << "live random shows on the pitch lane";

    // Narrow sizes still draw, at their own size.
    for (auto [w, h] : { std::pair<int, int> { 600, 240 }, { 420, 160 }, { 200, 120 }, { 66, 90 } })
    {
        editor.setSize (w, h);
        const auto narrow = GuiTest::snapshotOverBackground (editor, background, "editor-narrow-" + juce::String (w) + "x" + juce::String (h));
        EXPECT_EQ (narrow.getBounds(), juce::Rectangle<int> (w, h));
        // The smallest size is too narrow for a grid, yet something must still stand out from the
        // background.
        EXPECT_FALSE (GuiTest::boundsOfPixels (narrow, [] (juce::Colour c) { return ! GuiTest::nearColour (c, background, 8); }).isEmpty())
            << w << "x" << h;
    }
}

namespace
{
    // The editor in a window of its own, with a probe recording what it repaints.
    class EditorRepaints : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            editor.setSize (728, 360);
            editor.setSlotIndex (3);
            editor.loadPattern (shaped (16));
            editor.setFactoryPattern (VolumePattern (16, "PAT 4"));
            // Reads the member on every call, so a test changes the count by setting bars.
            editor.getBarsUntilLiveRandom = [this] (int) { return bars; };
            ASSERT_TRUE (GuiTest::showOnDesktop (editor));
            // The window's first paint covers work from SetUp and must be over before a test
            // starts measuring.
            ASSERT_TRUE (probe.waitForPaint());
        }

        // The area the change repaints, once the paints pending before it are
        // done (no paint for 100 ms; a loaded machine can hold them back).
        juce::Rectangle<int> repaintedBy (const std::function<void()>& change)
        {
            // Clears the probe again and again until 100 ms pass without a paint, so a late one is
            // not taken for the work of the change. If the change causes no paint, the result is
            // an empty rectangle.
            do
                probe.reset();
            while (probe.waitForPaint (100));
            change();
            return probe.waitForPaint() ? probe.getArea() : juce::Rectangle<int>();
        }

        GuiTest::ScopedDesktopGui gui;
        PatternEditor editor;
        // Declared after the editor it watches, so it is destroyed first.
        GuiTest::RepaintProbe probe { editor };
        int bars = 3;
    };
}

TEST_F (EditorRepaints, APlayheadStepRepaintsTheOldAndTheNewColumnOnly)
{
    // The half steps put the position in the middle of columns 4 and 5, where rounding cannot tip
    // it into a neighbour.
    editor.setPlayheadPosition (4.5f / 16.0f);
    const auto area = repaintedBy ([this] { editor.setPlayheadPosition (5.5f / 16.0f); });

    const auto columns = editor.getPlayheadColumnArea (4).getUnion (editor.getPlayheadColumnArea (5));
    EXPECT_TRUE (columns.contains (area)) << area.toString() << " in " << columns.toString();
    EXPECT_TRUE (area.contains (editor.getPlayheadColumnArea (5))) << area.toString();
    // Keeps the containment check meaningful: the two columns together must be narrower than 182
    // of the 728 pixels, so a repaint of the whole editor cannot fit.
    EXPECT_LT (columns.getWidth(), editor.getWidth() / 4);

    // The picture shows the playhead in its new column, tinted, and not in the old one.
    const auto before = GuiTest::snapshotOverBackground (editor, background, "pattern-editor-playhead-step-5");
    // A negative position removes the playhead, which gives a picture of the same column without
    // its tint.
    editor.setPlayheadPosition (-1.0f);
    const auto cleared = GuiTest::snapshotOverBackground (editor, background, "pattern-editor-playhead-cleared");
    const auto grid = editor.getGridLayout();
    const auto inNew = juce::Point<int> (editor.getPlayheadColumnArea (5).getCentreX(), grid.top + 4);
    EXPECT_NE (GuiTest::pixel (before, inNew.x, inNew.y), GuiTest::pixel (cleared, inNew.x, inNew.y));
}

TEST_F (EditorRepaints, TheBarCountAndThePulseRepaintTheirControlsOnly)
{
    LiveRandomConfig config;
    config.enabled[0] = true;
    editor.setLiveRandomConfig (config);
    editor.setPlayheadPosition (0.1f);
    const auto header = editor.getHeaderLayout();

    // A new bar count repaints the live-random button; the pulse then repaints the tabs.
    bars = 2;
    const auto countArea = repaintedBy ([this] { editor.updateLiveIndicators(); });
    EXPECT_EQ (editor.getBarsUntilLiveRandomShown(), 2);
    // The tabs are allowed here because the pulse may repaint in the same call as the new count;
    // the button itself must be covered.
    const auto expected = header.bounds (Control::liveRandom).getUnion (header.tabStrip());
    EXPECT_TRUE (expected.contains (countArea)) << countArea.toString();
    EXPECT_TRUE (countArea.contains (header.bounds (Control::liveRandom))) << countArea.toString();

    // Lets time pass so that the pulse has moved on. The bar count stays at 2, so the next update
    // has no reason to repaint the button.
    GuiTest::pumpFor (100);
    const auto pulseArea = repaintedBy ([this] { editor.updateLiveIndicators(); });
    EXPECT_TRUE (header.tabStrip().contains (pulseArea)) << pulseArea.toString();
    // An empty area would mean that no paint came, which the containment check alone might not
    // show.
    EXPECT_FALSE (pulseArea.isEmpty());
}
