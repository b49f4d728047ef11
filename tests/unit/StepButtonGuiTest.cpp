/*
 * Tests a sequencer step, a segmented selector and a shuffle button by sending them synthetic
 * mouse events and rendering them to images. The step passes mouse events on to its parent,
 * whereas the other two report through callbacks that the tests record. Drawing is checked by
 * sampling pixels or finding the bounds of matching colours, so the coordinates depend on the
 * component size and the snapshot scale.
 */
#include "GuiTestSupport.h"

#include "UI/Chain/LiveShuffleButton.h"
#include "UI/Chain/StepButton.h"
#include "UI/Chain/TimeDivisionSelector.h"
#include "UI/Theme/CustomLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
    // Records what reaches the parent of a step.
    struct RecordingParent : juce::Component
    {
        int downs = 0;
        int drags = 0;
        int ups = 0;
        juce::Point<int> lastDown;

        void mouseDown (const juce::MouseEvent& e) override { ++downs; lastDown = e.getPosition(); }
        void mouseDrag (const juce::MouseEvent&) override { ++drags; }
        void mouseUp (const juce::MouseEvent&) override { ++ups; }
    };

    // Members are destroyed in reverse order, so JUCE is initialised before the look and feel is
    // built and stays up until it is gone.
    class StepWidgets : public ::testing::Test
    {
    protected:
        const juce::ScopedJuceInitialiser_GUI gui;
        CustomLookAndFeel lookAndFeel;
    };

    // A right-click as JUCE delivers it: the release still carries the button
    // that went up (GuiTest::click strips it from the release).
    void rightClickAsJuceDoes (juce::Component& component, juce::Point<float> position)
    {
        const auto right = juce::ModifierKeys::rightButtonModifier;
        component.mouseDown (GuiTest::mouseEvent (component, position, right));
        component.mouseUp (GuiTest::mouseEvent (component, position, right));
    }

    bool isBrightAccent (juce::Colour c)
    {
        // Matches the accent 0xff5cdcff, whose red is 92, green 220 and blue 255. The limit on red
        // rejects white and light grey.
        return c.getAlpha() > 200 && c.getBlue() > 200 && c.getGreen() > 180 && c.getRed() < 150;
    }
}

TEST_F (StepWidgets, StepGeometryFollowsTheSize)
{
    struct Case { int w, h; juce::Rectangle<int> square, caption; juce::Point<float> dot; };
    // In these rows the square is centred across the width with the odd pixel dropped: (79 - 36) /
    // 2 gives 21, as does 78. The dot is centred on the square, so its x is 21 + 18 = 39. The
    // caption starts 4 pixels below the square (6 + 36 + 4 = 46) and runs to the bottom edge. In
    // tiny sizes the square stops at 1 pixel and the caption at a height of 1, even where it
    // begins below a component 4 pixels high.
    const Case cases[] = {
        { 79, 60, { 21, 6, 36, 36 }, { 0, 46, 79, 14 }, { 39.0f, 36.53f } },
        { 78, 60, { 21, 6, 36, 36 }, { 0, 46, 78, 14 }, { 39.0f, 36.53f } },
        { 17, 60, { 8, 23, 1, 1 }, { 0, 28, 17, 32 }, { 8.5f, 25.7925f } },
        { 79, 25, { 39, 6, 1, 1 }, { 0, 11, 79, 14 }, { 39.5f, 8.7925f } },
        { 10, 10, { 5, 2, 1, 1 }, { 0, 7, 10, 3 }, { 5.5f, 4.7925f } },
        { 79, 18, { 39, 2, 1, 1 }, { 0, 7, 79, 11 }, { 39.5f, 4.7925f } },
        { 4, 4, { 2, 2, 1, 1 }, { 0, 7, 4, 1 }, { 2.5f, 4.7925f } },
    };
    for (const auto& c : cases)
    {
        StepButton step (1);
        step.setSize (c.w, c.h);
        EXPECT_EQ (step.getSquare(), c.square) << c.w << "x" << c.h;
        EXPECT_EQ (step.getCaptionArea(), c.caption) << c.w << "x" << c.h;
        EXPECT_NEAR (step.getDotCentre().x, c.dot.x, 1.0e-3f);
        EXPECT_NEAR (step.getDotCentre().y, c.dot.y, 1.0e-3f);
        EXPECT_GE (step.getCaptionArea().getHeight(), 1);
    }
}

TEST_F (StepWidgets, RightPressOnADisabledStepReachesTheParentAndALeftPressDoesNot)
{
    RecordingParent parent;
    parent.setBounds (0, 0, 400, 100);
    StepButton step (3);
    step.setBounds (100, 20, 79, 60);
    parent.addAndMakeVisible (step);

    // Disabling stops left clicks and drags from reaching the parent, but a right press still gets
    // through.
    step.setStepEnabled (false);
    GuiTest::click (step, { 30.0f, 20.0f });
    GuiTest::drag (step, { 30.0f, 20.0f }, { { 40.0f, 20.0f } });
    EXPECT_EQ (parent.downs + parent.drags + parent.ups, 0);

    GuiTest::rightClick (step, { 30.0f, 20.0f });
    EXPECT_EQ (parent.downs, 1);
    EXPECT_EQ (parent.lastDown, juce::Point<int> (130, 40)) << "the event arrives in the parent's coordinates";
    EXPECT_EQ (parent.ups, 0) << "a disabled step forwards presses only";

    // The counters carry on from above, so the second press brings downs to 2, while the first
    // forwarded drag and release bring the others to 1.
    step.setStepEnabled (true);
    GuiTest::drag (step, { 30.0f, 20.0f }, { { 40.0f, 20.0f } });
    EXPECT_EQ (parent.downs, 2);
    EXPECT_EQ (parent.drags, 1);
    EXPECT_EQ (parent.ups, 1);
}

TEST_F (StepWidgets, TooltipsAndCursorFollowTheFlags)
{
    StepButton step (4);
    step.setCaption ("PAT 7");
    EXPECT_EQ (step.getTooltip(), "Step 4: PAT 7. Click to select. Drag to connect steps. Right-click to lock.");
    EXPECT_EQ (step.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

    step.setStepEnabled (false);
    EXPECT_EQ (step.getTooltip(), "Step 4: PAT 7");
    EXPECT_EQ (step.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // The lock text replaces the caption text whether or not the step is enabled, and enabling a
    // locked step does not bring back the pointing hand.
    step.setLocked (true);
    EXPECT_EQ (step.getTooltip(), "Step 4 locked. Right-click to unlock.");
    step.setStepEnabled (true);
    EXPECT_EQ (step.getTooltip(), "Step 4 locked. Right-click to unlock.");
    EXPECT_EQ (step.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    // An empty caption falls back to a default word.
    step.setCaption ({});
    EXPECT_EQ (step.getCaption(), "Full");
}

TEST_F (StepWidgets, DotGrowsAndGlowsAsADropTarget)
{
    StepButton step (2);
    step.setLookAndFeel (&lookAndFeel);
    step.setSize (79, 60);
    EXPECT_FLOAT_EQ (step.getDotDiameter(), 4.0f);
    step.setDropTarget (true);
    EXPECT_FLOAT_EQ (step.getDotDiameter(), 4.5f);
    // The two flags add up: 4.0 at rest, 4.5 as a drop target, 5.25 with group hover as well. A
    // disabled step has no dot at all.
    step.setGroupHover (true);
    EXPECT_FLOAT_EQ (step.getDotDiameter(), 5.25f);

    // The glow (8.25 pixels) reaches two pixels further than the dot.
    const auto glowing = GuiTest::snapshotAndWrite (step, "step-drop-target-group-hover", 4.0f);
    step.setGroupHover (false);
    const auto plain = GuiTest::snapshot (step, 4.0f);
    // Looser than isBrightAccent, so that the dimmer pixels of the glow count too.
    const auto bright = [] (juce::Colour c) { return c.getBlue() > 60 && c.getGreen() > 50 && c.getRed() < 80; };
    // At 4 times scale the strip spans the full width (79 * 4 = 316) and the heights 30 to 40,
    // which hold the dot centre at 36.53. The margin of 8 image pixels below is 2 component
    // pixels.
    const auto glowBounds = GuiTest::boundsOfPixels (glowing.getClippedImage ({ 0, 120, 316, 40 }), bright);
    const auto dotBounds = GuiTest::boundsOfPixels (plain.getClippedImage ({ 0, 120, 316, 40 }), bright);
    EXPECT_GT (glowBounds.getWidth(), dotBounds.getWidth() + 8);

    step.setStepEnabled (false);
    EXPECT_FLOAT_EQ (step.getDotDiameter(), 0.0f);
    step.setLookAndFeel (nullptr);
}

TEST_F (StepWidgets, PlayingBodyWinsOverSelection)
{
    StepButton step (5);
    step.setSize (79, 60);
    step.setSelected (true);
    const auto selected = GuiTest::snapshotAndWrite (step, "step-selected");
    // Selection stays on, so the second image has both flags set and shows which of them decides
    // the body colour.
    step.setPlaying (true);
    const auto playing = GuiTest::snapshotAndWrite (step, "step-playing-selected");

    // A corner of the inner square, away from the number and the dot.
    EXPECT_EQ (GuiTest::pixel (playing, 25, 12), 0xff5cdcffu);
    EXPECT_FALSE (isBrightAccent (selected.getPixelAt (25, 12)));
    // The number is dark on the accent body.
    const auto dark = GuiTest::boundsOfPixels (playing.getClippedImage (step.getSquare().reduced (4)),
                                               [] (juce::Colour c) { return c.getBrightness() < 0.2f; });
    // With no dark pixel inside the square, the number would have vanished into the bright body.
    EXPECT_FALSE (dark.isEmpty());
}

//==============================================================================
TEST_F (StepWidgets, SelectorSegmentsAtTheStripSize)
{
    TimeDivisionSelector selector;
    selector.setItems ({ "PAT", "1/2", "1/4", "1/8" });
    selector.setSize (160, 28);
    // Segments are drawn inside a 2 pixel inset: (160 - 4) / 4 = 39 each, starting at 2.
    const float starts[] = { 2.0f, 41.0f, 80.0f, 119.0f };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ (selector.segmentSpan (i).getStart(), starts[i]);
        EXPECT_FLOAT_EQ (selector.segmentSpan (i).getLength(), 39.0f);
    }
    // Hits use a 1 pixel inset instead: 158 / 4 = 39.5 per segment, starting at 1. So x = 79 gives
    // 78 / 39.5 = 1.97, segment 1, and x = 80 gives exactly 2. The far edges are excluded: 159
    // across and 27 down are already outside, while 158.9 and 26.9 still hit.
    EXPECT_EQ (selector.indexAt (0.5f, 10.0f), -1);
    EXPECT_EQ (selector.indexAt (1.0f, 10.0f), 0);
    EXPECT_EQ (selector.indexAt (79.0f, 10.0f), 1) << "hit tests use w' / count = 39.5 per segment";
    EXPECT_EQ (selector.indexAt (80.0f, 10.0f), 2);
    EXPECT_EQ (selector.indexAt (158.9f, 26.9f), 3);
    EXPECT_EQ (selector.indexAt (159.0f, 10.0f), -1);
    EXPECT_EQ (selector.indexAt (50.0f, 27.0f), -1);

    // An empty list is replaced by a single placeholder item, so the selector keeps one segment.
    selector.setItems ({});
    EXPECT_EQ (selector.getItems(), juce::StringArray ("-"));
}

TEST_F (StepWidgets, SelectorMouseTable)
{
    TimeDivisionSelector selector;
    selector.setItems ({ "PAT", "1/2", "1/4", "1/8" });
    selector.setSize (160, 28);
    selector.setSelectedIndex (1);
    std::vector<int> fired;
    selector.onChange = [&] (int index) { fired.push_back (index); };

    // A point 15 pixels into the drawn segment, away from the borders, where drawn and hit
    // segments differ slightly.
    const auto centre = [&] (int i) { return juce::Point<float> (selector.segmentSpan (i).getStart() + 15.0f, 14.0f); };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto right = juce::ModifierKeys::rightButtonModifier;

    struct Case { const char* what; int press; int release; juce::ModifierKeys mods; std::vector<int> expected; };
    // A callback needs a left press and a release on the same segment, and that segment must not
    // be the selected one already.
    const Case cases[] = {
        { "press on one segment, release on another", 0, 2, left, {} },
        { "press and release on the selected segment", 1, 1, left, {} },
        { "press and release on another segment", 3, 3, left, { 3 } },
        { "right button", 2, 2, right, {} },
    };
    for (const auto& c : cases)
    {
        fired.clear();
        selector.mouseDown (GuiTest::mouseEvent (selector, centre (c.press), c.mods));
        // The release carries no mouse button, so the right-button case passes only if the
        // selector settles at the press which button counts.
        selector.mouseUp (GuiTest::mouseEvent (selector, centre (c.release), c.mods.withoutMouseButtons(), 1, centre (c.press)));
        EXPECT_EQ (fired, c.expected) << c.what;
        // The selector reports the click but keeps its index, so each case starts again from
        // selection 1.
        EXPECT_EQ (selector.getSelectedIndex(), 1) << "only the owner changes the selection";
        EXPECT_EQ (selector.getPressedIndex(), -1) << c.what;
    }

    GuiTest::mouseMove (selector, centre (2));
    EXPECT_EQ (selector.getHoverIndex(), 2);
    // Disabling clears the hover at once, without waiting for the mouse to move, and later clicks
    // fire nothing.
    selector.setEnabled (false);
    EXPECT_EQ (selector.getHoverIndex(), -1);
    fired.clear();
    GuiTest::click (selector, centre (3));
    EXPECT_TRUE (fired.empty());
}

TEST_F (StepWidgets, DisabledSelectorDrawsNoFills)
{
    TimeDivisionSelector selector;
    selector.setLookAndFeel (&lookAndFeel);
    selector.setItems ({ "PAT", "1/2", "1/4", "1/8" });
    selector.setSize (160, 28);
    selector.setSelectedIndex (2);
    const auto enabled = GuiTest::snapshotAndWrite (selector, "time-division-enabled", 2.0f);
    selector.setEnabled (false);
    const auto disabled = GuiTest::snapshotAndWrite (selector, "time-division-disabled", 2.0f);

    // Inside the selected segment, off its text.
    const auto inside = juce::Point<int> (2 * 84, 2 * 5);
    EXPECT_GT (enabled.getPixelAt (inside.x, inside.y).getAlpha(), 30);
    // Zero alpha means that nothing at all was painted here, not merely a fainter fill.
    EXPECT_EQ (disabled.getPixelAt (inside.x, inside.y).getAlpha(), 0);
    selector.setLookAndFeel (nullptr);
}

//==============================================================================
// The countdown is polled on the blanks of the button's window.
TEST_F (StepWidgets, LiveShuffleCountdownRunsOnlyWhileLiveAndSequencerAreOn)
{
    GuiTest::allowDesktopWindows();
    LiveShuffleButton button;
    button.setSize (28, 28);
    int rightClicks = 0, clicks = 0;
    button.onRightClick = [&] { ++rightClicks; };
    button.onClick = [&] { ++clicks; };
    // Captured by reference below, so changing it later alters what the button reads at its next
    // poll.
    int bars = 3;
    std::vector<int> counts;
    button.getBarsUntilShuffle = [&] { return bars; };
    button.onCountChanged = [&] (int count) { counts.push_back (count); };

    EXPECT_FALSE (button.isCountdownRunning());
    // Live mode alone starts the countdown, so the sequencer flag must be on by default. The
    // running state is set at once, though polling has to wait for a window.
    button.setLiveActive (true);
    EXPECT_TRUE (button.isCountdownRunning());
    GuiTest::pumpFor (100);
    EXPECT_TRUE (counts.empty()) << "without a window there are no blanks to poll on";
    ASSERT_TRUE (GuiTest::showOnDesktop (button));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return ! counts.empty(); }));
    EXPECT_EQ (button.getLastCount(), 3);
    bars = 2;
    // The wait above ensured that counts is not empty, so back() is valid here.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return counts.back() == 2; }));
    EXPECT_EQ (button.getLastCount(), 2);

    button.setSequencerOn (false);
    EXPECT_FALSE (button.isCountdownRunning());
    rightClickAsJuceDoes (button, { 14.0f, 14.0f });
    GuiTest::click (button, { 14.0f, 14.0f });
    EXPECT_EQ (rightClicks + clicks, 0) << "the button ignores the mouse while the sequencer is off";

    button.setSequencerOn (true);
    EXPECT_TRUE (button.isCountdownRunning());
    // The right button is still set in the release, yet the pair must count as one right-click and
    // not also as a click.
    rightClickAsJuceDoes (button, { 14.0f, 14.0f });
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    GuiTest::click (button, { 14.0f, 14.0f });
    EXPECT_EQ (clicks, 1);
    button.mouseDown (GuiTest::mouseEvent (button, { 14.0f, 14.0f }, juce::ModifierKeys::leftButtonModifier));
    // The button is 28 pixels wide, so x = 40 lies outside it.
    button.mouseUp (GuiTest::mouseEvent (button, { 40.0f, 14.0f }, {}));
    EXPECT_EQ (clicks, 1) << "a release outside the button is no click";

    // Turning off either flag stops the countdown; this time the sequencer stays on.
    button.setLiveActive (false);
    EXPECT_FALSE (button.isCountdownRunning());
    const auto polled = counts.size();
    GuiTest::pumpFor (150);
    EXPECT_EQ (counts.size(), polled) << "the countdown stops with live shuffle";
}

TEST_F (StepWidgets, LiveShuffleCaptionOnlyWhileBothAreOn)
{
    LiveShuffleButton button;
    button.setLookAndFeel (&lookAndFeel);
    button.setSize (28, 28);
    // The caption text is available throughout, so whether it is drawn depends on the two flags
    // alone.
    button.getCaption = [] { return juce::String ("4"); };
    // Right of the icon, where the right-aligned figure ends.
    const juce::Rectangle<int> corner (2 * 19, 2 * 3, 2 * 5, 2 * 9);
    const auto accentPixels = [&] (const juce::Image& image) {
        return GuiTest::boundsOfPixels (image.getClippedImage (corner), isBrightAccent);
    };

    EXPECT_TRUE (accentPixels (GuiTest::snapshot (button, 2.0f)).isEmpty());
    button.setLiveActive (true);
    EXPECT_FALSE (accentPixels (GuiTest::snapshotAndWrite (button, "live-shuffle-on", 2.0f)).isEmpty());
    // Live mode stays on here, which shows that the sequencer flag by itself hides the caption.
    button.setSequencerOn (false);
    EXPECT_TRUE (accentPixels (GuiTest::snapshotAndWrite (button, "live-shuffle-sequencer-off", 2.0f)).isEmpty());
    button.setLookAndFeel (nullptr);
}
