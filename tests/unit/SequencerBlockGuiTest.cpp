/*
 * Drives the sequencer block with synthetic mouse events and drag-and-drop calls, on top of a real
 * processor and controller. Parameter changes reach the block through the controller's sync, while
 * the block's callbacks are recorded in the fixture for the tests to compare. Animation moves only
 * when a test calls advanceAnimation, and transport state comes from a play head that is read when
 * an audio block is processed. Parameter edits have to be flushed into the state tree with
 * copyState before undo steps can be told apart.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/SequencerController.h"
#include "UI/Pattern/DragDescription.h"
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/ThemePalette.h"

namespace
{
    // Stands in for the editor: the drag container the block looks for.
    struct DragHost : juce::Component, juce::DragAndDropContainer
    {
    };

    using Point = juce::Point<float>;
}

// The controller hands out the block by reference and the host only shows it as a child, so
// block() may be used only between SetUp and TearDown.
class SequencerBlockTest : public ProcessorFixture
{
protected:
    // The base fixture runs first because the controller is built on its processor. The block sits
    // at the host's origin, so its coordinates and the host's are the same.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        controller = std::make_unique<SequencerController> (*processor);
        host.setLookAndFeel (&lookAndFeel);
        host.setSize (644, 132);
        block().setBounds (0, 0, 644, 132);
        host.addAndMakeVisible (block());
        block().onStepClicked = [this] (int step) { clicks.push_back (step); };
        block().onSelectionChanged = [this] { ++selectionChanges; };
        block().onWireDragStart = [this] (Point) { ++wireStarts; };
        block().onPatternDropped = [this] (int step, int pattern) { drops.emplace_back (step, pattern); };
        block().onWireTargetChanged = [this] (std::optional<Point> target) { wireTargets.push_back (target); };
    }

    // Undoes SetUp in reverse: the block leaves the host while the controller still exists, and
    // the controller goes before the base fixture tears down the processor it works on.
    void TearDown() override
    {
        host.removeAllChildren();
        controller.reset();
        host.setLookAndFeel (nullptr);
        ProcessorFixture::TearDown();
    }

    SequencerBlock& block() { return controller->getBlock(); }

    // The sync brings the block in line with the parameter before the next line of a test runs.
    // Tests that want the two to differ call setParameter directly.
    void switchSequencer (bool on)
    {
        setParameter (ParameterIds::stepSequencerEnabled, on ? 1.0f : 0.0f);
        controller->syncWithProcessor();
    }

    // The centre of a step's square, in the step's own coordinates.
    Point squareCentre (int step) { return block().getStep (step).getSquare().getCentre().toFloat(); }

    // The centre of another step's square, in the coordinates of `from`.
    Point squareCentreSeenFrom (int from, int step)
    {
        // A pressed component keeps receiving the drag in its own coordinates, even when the
        // pointer is over a neighbour. From step 2 at x 166 to step 3 at x 245 this adds 79 to
        // step 3's own centre.
        const auto& target = block().getStep (step);
        return (target.getPosition() - block().getStep (from).getPosition()).toFloat() + squareCentre (step);
    }

    // Presses one step, moves over the listed ones and releases at the last position. The optional
    // vectors get one entry per move, read before the release, so they show the intermediate
    // states that the final selection no longer tells.
    void dragAcrossSteps (int from, std::initializer_list<int> over, std::vector<std::vector<int>>* ranges = nullptr,
                          std::vector<bool>* animated = nullptr)
    {
        auto& pressed = block().getStep (from);
        const auto start = squareCentre (from);
        const auto left = juce::ModifierKeys::leftButtonModifier;
        pressed.mouseDown (GuiTest::mouseEvent (pressed, start, left));
        auto last = start;
        for (auto step : over)
        {
            last = squareCentreSeenFrom (from, step);
            pressed.mouseDrag (GuiTest::mouseEvent (pressed, last, left, 1, start, true));
            if (ranges != nullptr)
                ranges->push_back (block().getSelectedSteps());
            if (animated != nullptr)
                animated->push_back (block().isLinkAnimating());
        }
        pressed.mouseUp (GuiTest::mouseEvent (pressed, last, left, 1, start, true));
    }

    juce::DragAndDropTarget::SourceDetails patternDrag (int pattern, juce::Point<int> position)
    {
        // There is no source component, so the block has to judge the drag by its description
        // alone. The position is in the block's coordinates.
        return { makePatternDragDescription (pattern), nullptr, position };
    }

    juce::Point<int> stepCentreInBlock (int step) { return block().getStep (step).getBounds().getCentre(); }

    // The block over the editor's background, as it shows in the window.
    juce::Image snapshot (const juce::String& name)
    {
        // The image is drawn at twice the size, so pixel checks multiply block coordinates by 2.
        return GuiTest::snapshotOverBackground (block(), Theme::getPalette()[Theme::Palette::background], name, 2.0f);
    }

    // The name of the transaction that the next undo would take back.
    juce::String undoName() { return processor->getUndoManager().getUndoDescription(); }

    // Declared before the host, so it is destroyed after the component that points to it.
    CustomLookAndFeel lookAndFeel;
    DragHost host;
    std::unique_ptr<SequencerController> controller;
    std::vector<int> clicks;
    int selectionChanges = 0;
    int wireStarts = 0;
    std::vector<std::pair<int, int>> drops;
    // An empty entry means the block withdrew its target.
    std::vector<std::optional<Point>> wireTargets;
};

TEST_F (SequencerBlockTest, LayoutAtTheEditorSize)
{
    EXPECT_EQ (block().getSequencerButton().getBounds(), juce::Rectangle<int> (8, 8, 40, 28));
    EXPECT_EQ (block().getTimeDivisionSelector().getBounds(), juce::Rectangle<int> (56, 8, 160, 28));
    EXPECT_EQ (block().getLiveButton().getBounds(), juce::Rectangle<int> (224, 8, 28, 28));
    EXPECT_EQ (block().getRandomButton().getBounds(), juce::Rectangle<int> (500, 8, 64, 28));
    EXPECT_EQ (block().getResetButton().getBounds(), juce::Rectangle<int> (572, 8, 64, 28));
    // The 628 pixels between the margins do not divide by eight: four steps of 79 and four of 78
    // fill them without gaps, and the last ends at 558 + 78 = 636.
    const int xs[] = { 8, 87, 166, 245, 324, 402, 480, 558 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (block().getStep (i).getBounds(), juce::Rectangle<int> (xs[i], 46, i < 4 ? 79 : 78, 60)) << i;
    EXPECT_EQ (block().getRulerArea(), juce::Rectangle<int> (8, 116, 628, 8));

    // The steps start at y 46 in the normal layout, far below a height of 10, so plain subtraction
    // would give negative heights.
    block().setSize (10, 10);
    EXPECT_GE (block().getStep (0).getHeight(), 1);
    EXPECT_GE (block().getRulerArea().getHeight(), 0);
}

TEST_F (SequencerBlockTest, DragAcrossStepsSelectsGrowingRangesAnimatedAndClicksNothing)
{
    switchSequencer (true);
    // Step 2 is selected beforehand so that the first range, 2 to 3, already counts as growth and
    // animates.
    controller->selectStep (2);

    std::vector<std::vector<int>> ranges;
    std::vector<bool> animated;
    std::vector<std::pair<int, int>> links;
    block().onSelectionChanged = [&] { ++selectionChanges; };
    dragAcrossSteps (2, { 3, 4, 5 }, &ranges, &animated);

    EXPECT_EQ (ranges, (std::vector<std::vector<int>> { { 2, 3 }, { 2, 3, 4 }, { 2, 3, 4, 5 } }));
    EXPECT_EQ (animated, (std::vector<bool> { true, true, true }));
    // Only the newest link grows: the last move added step 5, hence the pair 4 and 5.
    EXPECT_EQ (block().getGrowingLink(), std::make_optional (std::make_pair (4, 5)));
    EXPECT_TRUE (clicks.empty());
    // One change for each of the three moves, so selecting step 2, the press and the release must
    // not report any.
    EXPECT_EQ (selectionChanges, 3);
    EXPECT_EQ (block().getSelectedStep(), 5);

    // The new link grows over five ticks of the animation timer.
    for (int tick = 0; tick < 4; ++tick)
    {
        block().advanceAnimation();
        EXPECT_TRUE (block().isLinkAnimating()) << tick;
    }
    block().advanceAnimation();
    EXPECT_FALSE (block().isLinkAnimating());
    EXPECT_FALSE (block().getGrowingLink().has_value());
    snapshot ("sequencer-block-range-2-5");
}

TEST_F (SequencerBlockTest, RangeOrderAndAnimationCases)
{
    switchSequencer (true);

    // A range that is no growth of the old selection appears without animation.
    controller->selectStep (6);
    std::vector<std::vector<int>> ranges;
    std::vector<bool> animated;
    // The range 2 to 3 does not contain the old selection, step 6, so it appears at once; 2 to 4
    // contains 2 to 3 and animates.
    dragAcrossSteps (2, { 3, 4 }, &ranges, &animated);
    EXPECT_EQ (ranges, (std::vector<std::vector<int>> { { 2, 3 }, { 2, 3, 4 } }));
    EXPECT_EQ (animated, (std::vector<bool> { false, true }));

    // Leftwards from step 5: the link (4, 5), then (3, 4).
    controller->selectStep (5);
    // The events are sent one by one here because the growing link has to be read between the
    // moves. Its pair names the lower step first, also when the drag runs leftwards.
    auto& pressed = block().getStep (5);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    pressed.mouseDown (GuiTest::mouseEvent (pressed, squareCentre (5), left));
    pressed.mouseDrag (GuiTest::mouseEvent (pressed, squareCentreSeenFrom (5, 4), left, 1, squareCentre (5), true));
    EXPECT_EQ (block().getGrowingLink(), std::make_optional (std::make_pair (4, 5)));
    pressed.mouseDrag (GuiTest::mouseEvent (pressed, squareCentreSeenFrom (5, 3), left, 1, squareCentre (5), true));
    EXPECT_EQ (block().getGrowingLink(), std::make_optional (std::make_pair (3, 4)));
    EXPECT_EQ (block().getSelectedSteps(), (std::vector<int> { 3, 4, 5 }));
    pressed.mouseUp (GuiTest::mouseEvent (pressed, squareCentreSeenFrom (5, 3), left, 1, squareCentre (5), true));

    // Out to 5 and back to 2 ends with step 2 alone and no click.
    clicks.clear();
    // The release lands on the square that was pressed, which by position alone would pass for a
    // click; having left the step in between must rule that out.
    dragAcrossSteps (2, { 3, 4, 5, 4, 3, 2 });
    EXPECT_EQ (block().getSelectedSteps(), (std::vector<int> { 2 }));
    EXPECT_TRUE (clicks.empty());
}

TEST_F (SequencerBlockTest, ClicksOnSquaresCaptionsAndTheFreeArea)
{
    switchSequencer (true);

    GuiTest::click (block().getStep (4), squareCentre (4));
    EXPECT_EQ (clicks, (std::vector<int> { 4 }));

    // The caption belongs to the step component but lies outside its square, so the event arrives
    // and must be ignored.
    const auto caption = block().getStep (4).getCaptionArea().getCentre().toFloat();
    GuiTest::click (block().getStep (4), caption);
    EXPECT_EQ (clicks.size(), 1u) << "the caption area is no click target";

    controller->selectStep (2);
    dragAcrossSteps (2, { 3, 4, 5 });
    // The drag itself reports changes, so the counter starts again to count the click alone.
    selectionChanges = 0;
    // The point lies in the top row between the live button, which ends at x 252, and the random
    // button, which starts at 500. The range 2 to 5 shrinks to step 5, where the drag ended.
    GuiTest::click (block(), { 300.0f, 20.0f });
    EXPECT_EQ (block().getSelectedSteps(), (std::vector<int> { 5 }));
    EXPECT_EQ (selectionChanges, 1);

    // Nothing happens with the sequencer off.
    switchSequencer (false);
    clicks.clear();
    GuiTest::click (block().getStep (4), squareCentre (4));
    EXPECT_TRUE (clicks.empty());
}

TEST_F (SequencerBlockTest, StepDragStartsOnlyOutsideTheStepsPastSixPixels)
{
    switchSequencer (true);
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const auto& step = block().getStep (4);
    // The top edge of step 4's square, in block coordinates; the step row starts 6 pixels above it.
    const auto start = step.getPosition().toFloat() + Point (squareCentre (4).x, (float) step.getSquare().getY());
    const auto aboveRow = Point (start.x, (float) step.getY() - 1.0f);

    struct Case { const char* what; std::vector<Point> path; bool locked; bool sequencerOn; int expectedStarts; };
    // The press is at y 52 and the row starts at 46, so 5 pixels up is still over the step and y
    // 45 is outside it. The range case first moves sideways onto step 5 and only then up: a
    // gesture that has become a range must not turn into a step drag.
    const Case cases[] = {
        { "still over the step", { start.translated (0.0f, -5.0f) }, false, true, 0 },
        { "seven pixels up, above the step row", { aboveRow }, false, true, 1 },
        { "a locked step stays", { aboveRow }, true, true, 0 },
        { "after a range drag", { start + squareCentreSeenFrom (4, 5) - squareCentre (4), aboveRow }, false, true, 0 },
        { "the sequencer parameter off", { aboveRow }, false, false, 0 },
    };
    for (const auto& c : cases)
    {
        // The counter is shared by the cases, so each one starts from zero.
        wireStarts = 0;
        processor->setLockedStep (4, c.locked);
        // The SEQ button stays on: the block asks the parameter before a drag.
        setParameter (ParameterIds::stepSequencerEnabled, c.sequencerOn ? 1.0f : 0.0f);
        block().setSequencerButtonState (true);
        block().mouseDown (GuiTest::mouseEvent (block(), start, left));
        for (auto point : c.path)
            block().mouseDrag (GuiTest::mouseEvent (block(), point, left, 1, start, true));
        block().mouseUp (GuiTest::mouseEvent (block(), c.path.back(), left, 1, start, true));
        EXPECT_EQ (wireStarts, c.expectedStarts) << c.what;
    }

    // Without a drag container no drag starts.
    processor->setLockedStep (4, false);
    // The last case left the parameter off, which alone would prevent a drag; switching it on
    // leaves the missing container as the only reason for zero.
    switchSequencer (true);
    host.removeChildComponent (&block());
    wireStarts = 0;
    GuiTest::drag (block(), start, { aboveRow });
    EXPECT_EQ (wireStarts, 0);
}

TEST_F (SequencerBlockTest, RightClickFlipsTheLockAlsoWithTheSequencerOff)
{
    // Locking must not depend on the sequencer, so the first right-click comes while it is off.
    // Step index 3 is shown to the user as step 4.
    switchSequencer (false);
    ASSERT_FALSE (processor->isStepLocked (3));
    auto& step = block().getStep (3);

    GuiTest::rightClick (step, squareCentre (3));
    EXPECT_TRUE (processor->isStepLocked (3));
    EXPECT_EQ (step.getTooltip(), "Step 4 locked. Right-click to unlock.");
    const auto off = snapshot ("sequencer-block-off-step-3-locked");

    switchSequencer (true);
    const auto on = snapshot ("sequencer-block-on-step-3-locked");
    // The lock mark's outline runs 2 pixels inside the step's bounds, only with SEQ on.
    const auto b = step.getBounds();
    // Step 3 is at x 245 with its vertical centre at 76, so the sample is taken at pixel (494,
    // 152) of the double-size image.
    const auto markPixel = [&] (const juce::Image& image) { return image.getPixelAt (2 * (b.getX() + 2), 2 * b.getCentreY()); };
    // Both images show the same locked step, so the difference in blue comes from the sequencer
    // state. The wide gap between the limits avoids tying the test to an exact colour.
    EXPECT_GT (markPixel (on).getBlue(), 200);
    EXPECT_LT (markPixel (off).getBlue(), 100);

    GuiTest::rightClick (step, squareCentre (3));
    EXPECT_FALSE (processor->isStepLocked (3));
    EXPECT_TRUE (step.getTooltip().startsWith ("Step 4: "));
}

TEST_F (SequencerBlockTest, PatternDragLightsAStepOrTheWholeSelectionAndDrops)
{
    switchSequencer (true);
    controller->selectStep (2);
    dragAcrossSteps (2, { 3, 4, 5 });
    block().setDropTargetActive (true);

    EXPECT_TRUE (block().isInterestedInDragSource (patternDrag (7, {})));
    // A step drag carries another kind of description and must be turned away, even while the
    // block is an active drop target.
    EXPECT_FALSE (block().isInterestedInDragSource ({ makeStepDragDescription (2), nullptr, {} }));

    const auto lit = [&] {
        std::vector<int> steps;
        for (int i = 0; i < 8; ++i)
            if (block().getStep (i).isGroupHover())
                steps.push_back (i);
        return steps;
    };

    // Step 6 is outside the selection and lights alone; step 3 is inside it, so the whole range
    // lights, yet the wire still aims at the hovered step.
    block().itemDragEnter (patternDrag (7, stepCentreInBlock (6)));
    EXPECT_EQ (lit(), (std::vector<int> { 6 }));
    block().itemDragMove (patternDrag (7, stepCentreInBlock (3)));
    EXPECT_EQ (lit(), (std::vector<int> { 2, 3, 4, 5 }));
    ASSERT_TRUE (wireTargets.back().has_value());
    EXPECT_EQ (*wireTargets.back(), *block().getStepAnchor (3));
    snapshot ("sequencer-block-drag-hover-selection");

    // Between two steps: only the hover and the wire target clear.
    const juce::Point<int> between (block().getStep (4).getX(), 20);
    // At y 20 the point is above the steps, which begin at 46, so the drop hits none and must not
    // be reported.
    block().itemDropped (patternDrag (7, between));
    EXPECT_TRUE (lit().empty());
    EXPECT_FALSE (wireTargets.back().has_value());
    EXPECT_TRUE (drops.empty());

    // The callback gets the step first and the pattern second.
    block().itemDropped (patternDrag (9, stepCentreInBlock (6)));
    EXPECT_EQ (drops, (std::vector<std::pair<int, int>> { { 6, 9 } }));

    block().setDropTargetActive (false);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_FALSE (block().getStep (i).isDropTarget());
        EXPECT_FLOAT_EQ (block().getStep (i).pulse, 1.0f);
    }

    switchSequencer (false);
    EXPECT_FALSE (block().isInterestedInDragSource (patternDrag (7, {})));
}

TEST_F (SequencerBlockTest, PulseBreathesWhileAPatternDragIsUnderWay)
{
    switchSequencer (true);
    block().setDropTargetActive (true);
    block().itemDragMove (patternDrag (1, stepCentreInBlock (1)));
    for (int tick = 0; tick < 10; ++tick)
        block().advanceAnimation();
    // Ten ticks of 0.11 give a phase of 1.1, so the pulse is 0.5 + 0.5 * sin (1.1), about 0.946.
    // It is read on step 0 although step 1 is hovered, since the pulse is not limited to the
    // hovered step.
    EXPECT_NEAR (block().getStep (0).pulse, 0.5f + 0.5f * std::sin (10 * 0.11f), 1.0e-4f);
    snapshot ("sequencer-block-drag-hover-single");
    block().setDropTargetActive (false);
}

TEST_F (SequencerBlockTest, TimeDivisionClampsAndIsItsOwnUndoStep)
{
    switchSequencer (true);
    auto* division = dynamic_cast<juce::AudioParameterChoice*> (processor->getParameterState().getParameter (ParameterIds::stepTimeDivision));
    ASSERT_NE (division, nullptr);

    // The four choices have indices 0 to 3, so 7 ends at 3 and -2 at 0.
    block().setTimeDivision (7, false);
    EXPECT_EQ (block().getTimeDivisionSelector().getSelectedIndex(), 3);
    block().setTimeDivision (-2, false);
    EXPECT_EQ (block().getTimeDivisionSelector().getSelectedIndex(), 0);

    // A pick after a named edit is undone on its own.
    setParameter (ParameterIds::stepTimeDivision, 0.0f);
    // Parameter changes reach the state tree, and with it the undo manager, only when flushed.
    // Flushing here keeps the division change out of the named transaction; the flush after the
    // pattern edit puts that edit into it. The value 4 / 31 is pattern index 4.
    processor->getParameterState().copyState();
    processor->beginUndoTransaction ("Assign Pattern");
    setParameter (ParameterIds::stepPattern[1], 4.0f / 31.0f);
    processor->getParameterState().copyState();

    auto& selector = block().getTimeDivisionSelector();
    GuiTest::click (selector, { selector.segmentSpan (2).getStart() + 15.0f, 14.0f });
    EXPECT_EQ (division->getIndex(), 2);
    EXPECT_EQ (selector.getSelectedIndex(), 2) << "the attachment follows the parameter";
    // Without this flush the pick would not yet be in the undo history, and undo would take back
    // the pattern edit instead.
    processor->getParameterState().copyState();

    processor->undo();
    processor->getParameterState().copyState();
    EXPECT_EQ (division->getIndex(), 0);
    // If the pick had joined the open transaction, this one undo would have reset the pattern too.
    EXPECT_EQ (controller->getStepPatternIndex (1), 4) << "the earlier named step stays";
    EXPECT_EQ (undoName(), "Assign Pattern");
}

TEST_F (SequencerBlockTest, LiveShuffleRightClickIsItsOwnUndoStepAndCaptionShowsTheInterval)
{
    switchSequencer (true);
    auto* live = processor->getParameterState().getParameter (ParameterIds::sequencerLiveEnabled);
    processor->beginUndoTransaction ("Toggle Sequencer");
    setParameter (ParameterIds::stepPattern[2], 3.0f / 31.0f);
    // Closes the pattern edit into the named transaction before the right-click, so that undo can
    // take back the toggle alone.
    processor->getParameterState().copyState();

    auto& button = block().getLiveButton();
    button.mouseDown (GuiTest::mouseEvent (button, { 14.0f, 14.0f }, juce::ModifierKeys::rightButtonModifier));
    button.mouseUp (GuiTest::mouseEvent (button, { 14.0f, 14.0f }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_GT (live->getValue(), 0.5f);
    EXPECT_TRUE (button.isLiveActive());
    processor->getParameterState().copyState();

    // Stopped transport: the caption shows the interval.
    processor->setShuffleBars (4);
    // -1 stands for no countdown, and the caption falls back to the interval of 4 bars.
    EXPECT_EQ (block().getBarsUntilShuffle(), -1);
    EXPECT_EQ (button.getCaption(), "4");

    processor->undo();
    processor->getParameterState().copyState();
    EXPECT_LT (live->getValue(), 0.5f);
    EXPECT_EQ (controller->getStepPatternIndex (2), 3);
}

TEST_F (SequencerBlockTest, BarsUntilShuffleWhilePlaying)
{
    processor->setShuffleBars (4);
    playHead.playing = true;
    struct Case { double ppq; int expected; };
    // Four beats to the bar: bar = ppq / 4.
    const Case cases[] = { { 16.0, 4 }, { 24.0, 2 }, { 28.0, 1 }, { 31.92, 0 }, { 0.0, 4 } };
    // With an interval of 4, beat 24 is bar 6 and leaves 2 bars. Beat 31.92 is bar 7.98, just
    // short of the shuffle at bar 8, and must give 0 instead of rounding up to 1.
    for (const auto& c : cases)
    {
        playHead.ppq = c.ppq;
        // Half a second per beat keeps the play head's two positions consistent at 120 BPM.
        playHead.seconds = c.ppq * 0.5;
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        processOneBlock (buffer);
        EXPECT_EQ (block().getBarsUntilShuffle(), c.expected) << c.ppq;
    }
}

TEST_F (SequencerBlockTest, RulerTicksFollowDivisionAndTimeSignature)
{
    switchSequencer (true);
    // The ruler takes the time signature from the processor, which learns it from the play head
    // only while processing a block, so this has to run before the ticks are read.
    const auto renderBlockIn = [&] (int numerator, int denominator) {
        playHead.numerator = numerator;
        playHead.denominator = denominator;
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        processOneBlock (buffer);
    };
    const auto area = block().getRulerArea().toFloat();
    const auto at = [&] (float fraction) { return area.getX() + fraction * area.getWidth(); };

    renderBlockIn (4, 4);
    setParameter (ParameterIds::stepTimeDivision, 0.0f);
    const auto pat = block().getRulerTicks();
    // Eight equal parts have nine edges, both ends included, so the second tick is at 1/8.
    ASSERT_EQ (pat.size(), 9u);
    EXPECT_FLOAT_EQ (pat[1], at (0.125f));

    renderBlockIn (7, 8);
    setParameter (ParameterIds::stepTimeDivision, 1.0f);
    const auto eighth = block().getRulerTicks();
    // A 7/8 bar holds seven eighth-note steps, so the only bar line inside the row is at 7/8 =
    // 0.875, between the two end ticks.
    ASSERT_EQ (eighth.size(), 3u);
    EXPECT_FLOAT_EQ (eighth[0], at (0.0f));
    EXPECT_NEAR (eighth[1], at (0.875f), 1.0e-3f);
    EXPECT_FLOAT_EQ (eighth[2], at (1.0f));

    renderBlockIn (3, 4);
    setParameter (ParameterIds::stepTimeDivision, 2.0f / 3.0f);
    const auto quarter = block().getRulerTicks();
    // The value 2/3 selects index 2 of the four choices. Three quarter-note steps make a 3/4 bar,
    // so bar lines fall at 3/8 and 6/8 of the row, plus the two ends.
    ASSERT_EQ (quarter.size(), 4u);
    EXPECT_NEAR (quarter[1], at (0.375f), 1.0e-3f);
    EXPECT_NEAR (quarter[2], at (0.75f), 1.0e-3f);
    snapshot ("sequencer-block-ruler-3-4-at-quarter");
}

TEST_F (SequencerBlockTest, PlayingStepIsDrawnInTheAccent)
{
    switchSequencer (true);
    setParameter (ParameterIds::stepTimeDivision, 0.0f);
    playHead.playing = true;
    // Step 2 of a bar-long division at 120 BPM: two bars in.
    playHead.ppq = 8.5;
    // 8.5 beats at half a second each; 8.5 / 4 is 2.125 bars, which lies within step 2.
    playHead.seconds = 4.25;
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    processOneBlock (buffer);
    ASSERT_EQ (processor->getCurrentStep(), 2);
    // Processing moves only the processor's step; this call carries it over to the block.
    controller->refreshPlayingStep();
    EXPECT_TRUE (block().getStep (2).isPlaying());

    const auto image = snapshot ("sequencer-block-on-playing-step-2");
    const auto& step = block().getStep (2);
    // Adds the step's position to the square's to get block coordinates, then goes 4 right and 6
    // down so that the sampled pixel lies inside the square and not on its edge.
    const auto corner = step.getPosition() + step.getSquare().getTopLeft() + juce::Point<int> (4, 6);
    EXPECT_EQ (GuiTest::pixel (image, 2 * corner.x, 2 * corner.y), 0xff5cdcffu);
}
