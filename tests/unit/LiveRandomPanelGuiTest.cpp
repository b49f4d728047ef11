/*
 * Drives the live random panel and its range bar with simulated mouse input and checks both what
 * they show and what they report. The fixture builds a panel from a config, and each config the
 * panel passes to its callback is appended to a list that the tests read from the back. An empty
 * list is therefore the proof that an action changed nothing. Two tests also write snapshots of
 * the panel.
 */
#include "GuiTestSupport.h"

#include "Patterns/PatternLanes.h"
#include "UI/Pattern/LiveRandomPanel.h"

#include <gtest/gtest.h>

namespace
{
// The list of reports belongs to the fixture and the panels belong to the tests. Panels are locals
// of the test body, so they are gone before the list their callback writes to.
class LiveRandomPanelTest : public ::testing::Test
{
protected:
    // The callback captures the fixture, so a panel must not outlive it. Panels made in one test
    // share the same list of reports.
    std::unique_ptr<LiveRandomPanel> makePanel (const LiveRandomConfig& config, int lane, int steps, int slot,
                                                bool readOnly = false)
    {
        auto panel = std::make_unique<LiveRandomPanel> (
            config, lane, steps, slot,
            [this] (const LiveRandomConfig& c) {
                reported.push_back (c);
            },
            readOnly);
        return panel;
    }

    static juce::Point<float> centre (juce::Rectangle<int> r) { return r.getCentre().toFloat(); }

    // JUCE's GUI has to be initialised before any component exists and stay so until the last one
    // is gone, so this is a member rather than a local.
    const juce::ScopedJuceInitialiser_GUI gui;
    std::vector<LiveRandomConfig> reported;
};
}

TEST_F (LiveRandomPanelTest, SwitchingVolumeOnAddsTheSlotsDefaultGateLocks)
{
    struct Case { int slot; int steps; uint64_t locks; };
    // The locks are one bit per step, set at the quarters of the pattern: 0x1111 is steps 0, 4, 8
    // and 12 of 16, and 0x01010101 is steps 0, 8, 16 and 24 of 32. Slot 0 gets none.
    const Case cases[] = { { 5, 16, 0x1111 }, { 5, 32, 0x01010101 }, { 0, 16, 0 } };
    for (const auto& c : cases)
    {
        // The list outlives each panel, so it is emptied for the count below to hold for every
        // case.
        reported.clear();
        auto panel = makePanel ({}, PatternLanes::volume, c.steps, c.slot);
        GuiTest::click (*panel, centre (panel->getPowerSquare (PatternLanes::volume)));
        // This must stop the test on failure, as back() on an empty vector is undefined.
        ASSERT_EQ (reported.size(), 1u) << c.slot;
        EXPECT_TRUE (reported.back().enabled[PatternLanes::volume]);
        EXPECT_EQ (reported.back().locked[PatternLanes::volume], c.locks) << c.slot << " " << c.steps;

        // Switching it off keeps the locks.
        GuiTest::click (*panel, centre (panel->getPowerSquare (PatternLanes::volume)));
        EXPECT_FALSE (reported.back().enabled[PatternLanes::volume]);
        EXPECT_EQ (reported.back().locked[PatternLanes::volume], c.locks);
    }
}

TEST_F (LiveRandomPanelTest, LaneNameSelectsWithoutReportingAndScaleRowFollowsPitch)
{
    auto panel = makePanel ({}, PatternLanes::volume, 16, 3);
    // Measured while the volume lane is selected, this is the position the bar must return to once
    // the scale row is gone.
    const int rangeTopWithoutScale = panel->getRangeBar().getY();
    EXPECT_FALSE (panel->getScaleHeading().isVisible());

    // A point 6 px inside the cell's corner hits the name and not the power square, so the lane is
    // selected without being switched.
    GuiTest::click (*panel, panel->getLaneCell (PatternLanes::pitch).toFloat().getTopLeft() + juce::Point<float> (6, 6));
    EXPECT_TRUE (reported.empty());
    EXPECT_EQ (panel->getSelectedLane(), PatternLanes::pitch);
    EXPECT_TRUE (panel->getScaleHeading().isVisible());
    // The scale row takes 56 px, and the range bar moves down by exactly that much.
    EXPECT_EQ (panel->getRangeBar().getY(), rangeTopWithoutScale + 56);
    EXPECT_EQ (panel->getLowLabel().getText(), "-12.00");
    EXPECT_EQ (panel->getHighLabel().getText(), "12.00");

    GuiTest::click (*panel, panel->getLaneCell (PatternLanes::time).toFloat().getTopLeft() + juce::Point<float> (6, 6));
    EXPECT_FALSE (panel->getScaleHeading().isVisible());
    EXPECT_EQ (panel->getRangeBar().getY(), rangeTopWithoutScale);
}

TEST_F (LiveRandomPanelTest, BarsAndScaleClicksReportOnlyWhileTheLaneIsOn)
{
    LiveRandomConfig config;
    auto panel = makePanel (config, PatternLanes::pitch, 16, 3);
    GuiTest::click (*panel, centre (panel->getBarsCell (2)));
    GuiTest::click (*panel, centre (panel->getScaleCell (1)));
    // The range bar is a component of its own, so the drag goes to it and uses its coordinates,
    // not the panel's.
    GuiTest::drag (panel->getRangeBar(), { 10.0f, 14.0f }, { { 100.0f, 14.0f } });
    EXPECT_TRUE (reported.empty());

    GuiTest::click (*panel, centre (panel->getPowerSquare (PatternLanes::pitch)));
    GuiTest::click (*panel, centre (panel->getBarsCell (2)));
    // The cell's index is not the bar count: cell 2 stands for 4 bars. For the scale cells below,
    // index and reported value are the same.
    EXPECT_EQ (reported.back().intervalBars, 4);
    GuiTest::click (*panel, centre (panel->getScaleCell (3)));
    EXPECT_EQ (reported.back().pitchIntervals, 3);
    // Only the left button chooses. Had the right click on cell 0 been taken, the last report
    // would no longer say 4 bars.
    GuiTest::rightClick (*panel, centre (panel->getBarsCell (0)));
    EXPECT_EQ (reported.back().intervalBars, 4);

    GuiTest::snapshotAndWrite (*panel, "live-random-panel-pitch");
}

TEST_F (LiveRandomPanelTest, PitchHandlesSnapWithin072AndNeverCross)
{
    LiveRandomConfig config;
    config.enabled[PatternLanes::pitch] = true;
    auto panel = makePanel (config, PatternLanes::pitch, 16, 3);
    auto& bar = panel->getRangeBar();
    // The pixel positions below hold only for this width, so the test stops if the layout changes.
    ASSERT_EQ (bar.getWidth(), 360);
    // Track 4..356, 352 px for 24 semitones.
    const auto xOf = [&bar] (float semitones) { return bar.positionOf (semitones); };

    // -5.4 is within 0.72 of -6: snaps; -5.2 is not.
    GuiTest::drag (bar, { xOf (-12.0f), 14.0f }, { { (float) juce::roundToInt (xOf (-5.4f)), 14.0f } });
    // One semitone is 352 / 24 = 14.67 px. -5.4 falls at 100.8 and rounds to pixel 101, about
    // -5.39, which is 0.61 from -6 and so snaps.
    EXPECT_FLOAT_EQ (reported.back().min[PatternLanes::pitch], -6.0f);
    // -5.1 is 0.9 from -6, outside the snapping distance. Rounding to a whole pixel shifts the
    // value a little, so the result is checked against a range.
    GuiTest::drag (bar, { xOf (-6.0f), 14.0f }, { { (float) juce::roundToInt (xOf (-5.1f)), 14.0f } });
    EXPECT_GT (reported.back().min[PatternLanes::pitch], -5.5f);
    EXPECT_LT (reported.back().min[PatternLanes::pitch], -4.5f);

    // The low handle stops at the high one.
    GuiTest::drag (bar, { xOf (reported.back().min[PatternLanes::pitch]), 14.0f }, { { 400.0f, 14.0f } });
    EXPECT_FLOAT_EQ (reported.back().min[PatternLanes::pitch], 12.0f);
    EXPECT_FLOAT_EQ (reported.back().max[PatternLanes::pitch], 12.0f);
    EXPECT_LE (bar.getLow(), bar.getHigh());
}

TEST_F (LiveRandomPanelTest, AMidwayPressPicksTheLowHandle)
{
    LiveRandomConfig config;
    config.enabled[PatternLanes::volume] = true;
    config.min[PatternLanes::volume] = 0.25f;
    config.max[PatternLanes::volume] = 0.75f;
    auto panel = makePanel (config, PatternLanes::volume, 16, 3);
    auto& bar = panel->getRangeBar();
    // 0.5 is equally far from 0.25 and 0.75, and the tie goes to the low handle, number 1. Press
    // and release are sent separately because the handle is known only while the button is down;
    // afterwards it reads 0.
    bar.mouseDown (GuiTest::mouseEvent (bar, { bar.positionOf (0.5f), 14.0f }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ (bar.getDragHandle(), 1);
    bar.mouseUp (GuiTest::mouseEvent (bar, { bar.positionOf (0.5f), 14.0f }));
    EXPECT_EQ (bar.getDragHandle(), 0);
}

TEST_F (LiveRandomPanelTest, LockedPatternShowsTheSettingsReadOnly)
{
    LiveRandomConfig config;
    config.enabled[PatternLanes::width] = true;
    config.intervalBars = 2;
    // The last argument makes the panel read-only. The lane is on and the interval is 2, so an
    // accepted click would visibly change either one.
    auto panel = makePanel (config, PatternLanes::width, 16, 3, true);
    EXPECT_TRUE (panel->getLockedNote().isVisible());
    EXPECT_TRUE (panel->getRangeBar().isDisabled());

    GuiTest::click (*panel, centre (panel->getPowerSquare (PatternLanes::width)));
    GuiTest::click (*panel, centre (panel->getBarsCell (3)));
    GuiTest::drag (panel->getRangeBar(), { 10.0f, 14.0f }, { { 200.0f, 14.0f } });
    EXPECT_TRUE (reported.empty());
    // The panel's own config is checked too, since it could change without a report.
    EXPECT_TRUE (panel->getConfig().enabled[PatternLanes::width]);
    EXPECT_EQ (panel->getConfig().intervalBars, 2);

    // Other lanes can still be looked at.
    GuiTest::click (*panel, panel->getLaneCell (PatternLanes::pan).toFloat().getTopLeft() + juce::Point<float> (6, 6));
    EXPECT_EQ (panel->getSelectedLane(), PatternLanes::pan);

    const auto image = GuiTest::snapshotAndWrite (*panel, "live-random-panel-locked");
    const auto note = panel->getLockedNote().getBounds();
    const auto& label = panel->getLockedNote();
    // The label must be at least as wide as its text, or the note would be cut short.
    EXPECT_GE ((float) note.getWidth(), label.getFont().getStringWidthFloat (label.getText()));
    EXPECT_LE (note.getRight(), LiveRandomPanel::panelWidth);
    // The note's text is drawn inside the heading row, right-aligned.
    const auto text = GuiTest::boundsOfPixels (image.getClippedImage (note), [] (juce::Colour c) { return c.getAlpha() > 40; });
    // Visible pixels are measured as well, because a label can have the right bounds and still
    // draw nothing.
    EXPECT_GT (text.getWidth(), 100);
}

TEST_F (LiveRandomPanelTest, NarrowRangeBarDrawsNothingAndTakesNoInput)
{
    RangeBar bar;
    bool called = false;
    bar.onChange = [&called] (float, float) { called = true; };
    // At 360 px the track runs from 4 to 356, 4 px in from either side. At a width of 8 it would
    // run from 4 to 4 and have no length to map a position onto, and at 5 and 0 even less.
    for (int width : { 8, 5, 0 })
    {
        bar.setSize (width, 28);
        GuiTest::drag (bar, { 2.0f, 14.0f }, { { 4.0f, 14.0f } });
        EXPECT_FALSE (called) << width;
        // A bar of width 0 has no pixels to take a picture of.
        if (width > 0)
        {
            const auto image = GuiTest::snapshot (bar);
            EXPECT_FALSE (GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).getWidth() > 0)
                << width;
        }
    }
}
