/*
 * Drives the chain view's blocks with simulated mouse events on top of a real processor and checks
 * what comes out: parameter values, control bounds, drawn pixels and undo steps. A click or drag
 * is followed straight away by a read of the parameter it writes, whereas a change that travels
 * from a parameter back to a widget is usually awaited by pumping the message loop. Parameters
 * that a block must show from the start are set before the block is built. Undo tests also have to
 * flush the parameter state after a gesture, or the history has nothing to take back.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/BypassBlock.h"
#include "UI/Chain/BypassScrim.h"
#include "UI/Chain/GlobalBlock.h"
#include "UI/Chain/SidechainBlock.h"
#include "UI/Theme/CustomLookAndFeel.h"

namespace
{
// Counts the change gestures the processor reports to its host.
struct GestureRecorder : juce::AudioProcessorListener
{
    // These two are pure virtual in the JUCE listener, so they need bodies although nothing is
    // recorded here.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begun; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ended; }
    // The counts ignore the parameter index, so they tell something about one control only while
    // no other control makes gestures.
    int begun = 0;
    int ended = 0;
};

// Chain blocks against a real processor, with the editor's look and feel.
class ChainBlocksTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the wait below already uses the processor.
        ProcessorFixture::SetUp();
        // Let the undo suspension after construction run out.
        GuiTest::pumpUntil ([this] { return ! processor->isUndoSuspended(); });
        GuiTest::pumpFor (30);
        // Components take their look and feel from their parent, so a block gets this one only
        // after it has been added to host. Tests of layout or mouse handling alone leave the block
        // without a parent.
        host.setLookAndFeel (&lookAndFeel);
        host.setSize (400, 300);
        host.setVisible (true);
    }

    void TearDown() override
    {
        // Blocks created on a test's stack are gone by now, and a component removes itself from
        // its parent when destroyed. That matters because this call deletes whatever children are
        // left, which would be wrong for a stack object.
        host.deleteAllChildren();
        host.setLookAndFeel (nullptr);
        ProcessorFixture::TearDown();
    }

    // Gives the normalised value from 0 to 1, not the plain one: choice 1 of four reads as 1/3.
    // The id must exist, since getParameter returns null for an unknown id.
    float parameterValue (const char* id) { return processor->getParameterState().getParameter (id)->getValue(); }

    // The parameter state records changes in the undo history when flushed.
    void flushUndo() { processor->getParameterState().copyState(); }

    // After a load the history opens with the first named transaction, as a
    // user's first pattern or sequencer action does.
    void openHistory() { processor->beginUndoTransaction ("Active Pattern"); }

    // Declared before host so that it is destroyed after it; a component must not outlive the look
    // and feel it points to.
    CustomLookAndFeel lookAndFeel;
    juce::Component host;
};

// The point is in the selector's own coordinates, as the click and drag helpers are given
// positions relative to their target component.
juce::Point<float> centreOf (const SidechainBlock::VerticalSegmentedSelector& selector, int index)
{
    return selector.getCellBounds (index).getCentre();
}
}

// ---- Ducking block

TEST_F (ChainBlocksTest, DuckingLayoutAt100x132)
{
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);

    // The footer takes the bottom 28 pixels and a gap of 8 lies above it, so the panel keeps 132 -
    // 28 - 8 = 96.
    EXPECT_EQ (block.getPanelBounds(), juce::Rectangle<int> (0, 0, 100, 96));
    EXPECT_EQ (block.getBypassSlot(), juce::Rectangle<int> (72, 104, 28, 28));
    EXPECT_EQ (block.getLimiterButton().getBounds(), juce::Rectangle<int> (0, 104, 64, 28));
    // Inside the panel's margin of 8, the two upper controls share 84 pixels: 40 + 4 + 40, which
    // puts the bar at x = 52.
    EXPECT_EQ (block.getScButton().getBounds(), juce::Rectangle<int> (8, 8, 40, 28));
    EXPECT_EQ (block.getAmountBar().getBounds(), juce::Rectangle<int> (52, 8, 40, 28));
    // The selector starts 8 below the 28 pixel row, at 8 + 28 + 8 = 44, and fills the panel down
    // to its lower margin: 96 - 8 - 44 = 44.
    EXPECT_EQ (block.getRateSelector().getBounds(), juce::Rectangle<int> (8, 44, 84, 44));
    EXPECT_EQ (block.getRateSelector().getColumns(), 4);
}

TEST_F (ChainBlocksTest, DuckingLayoutAtLowHeights)
{
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);
    const auto scBefore = block.getScButton().getBounds();
    const auto rateBefore = block.getRateSelector().getBounds();

    // Up to 52 pixels the panel's inner area is empty: the three panel controls
    // keep their bounds, the footer is still laid out.
    block.setSize (100, 52);
    // 52 - 28 - 8 leaves 16 pixels, which the upper and lower margins of 8 use up completely.
    EXPECT_EQ (block.getPanelBounds(), juce::Rectangle<int> (0, 0, 100, 16));
    EXPECT_EQ (block.getScButton().getBounds(), scBefore);
    EXPECT_EQ (block.getRateSelector().getBounds(), rateBefore);
    EXPECT_EQ (block.getLimiterButton().getBounds(), juce::Rectangle<int> (0, 24, 64, 28));
    EXPECT_EQ (block.getBypassSlot(), juce::Rectangle<int> (72, 24, 28, 28));

    // At 36 or less the panel is empty and not drawn.
    block.setSize (100, 36);
    EXPECT_TRUE (block.getPanelBounds().isEmpty());
    EXPECT_EQ (block.getBypassSlot(), juce::Rectangle<int> (72, 8, 28, 28));
    juce::Component parent;
    parent.setSize (100, 36);
    parent.addAndMakeVisible (block);
    // Children are hidden so that the snapshot holds just what the block itself paints.
    block.getScButton().setVisible (false);
    block.getLimiterButton().setVisible (false);
    block.getAmountBar().setVisible (false);
    block.getRateSelector().setVisible (false);
    const auto image = GuiTest::snapshot (block);
    // Row 2 lies above the footer, which starts at y = 8 here, so any panel background still drawn
    // would show up as a pixel that is not fully transparent.
    for (int x = 0; x < 100; x += 7)
        EXPECT_EQ (GuiTest::pixel (image, x, 2), 0u) << x;
}

TEST_F (ChainBlocksTest, RateClickWritesItsIndexAndTheAttachmentConfirmsIt)
{
    // The selector is disabled while ducking is off, so the clicks need this switched on first.
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    setParameter (ParameterIds::sidechainRate, 1.0f);
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);
    auto& selector = block.getRateSelector();
    // Normalised 1.0 is the last of four choices, index 3. No pumping is needed, because the block
    // reads the parameter while it is built.
    ASSERT_EQ (selector.getSelectedIndex(), 3);

    int changes = 0;
    auto* rate = processor->getParameterState().getParameter (ParameterIds::sidechainRate);
    const auto before = rate->getValue();
    GuiTest::click (selector, centreOf (selector, 3));
    EXPECT_EQ (rate->getValue(), before) << "clicking the selected cell writes nothing";

    GuiTest::click (selector, centreOf (selector, 1));
    EXPECT_FLOAT_EQ (rate->getValue(), 1.0f / 3.0f);
    // The parameter has changed by now, but the block's own index comes back from it, so the loop
    // may have to run first.
    GuiTest::pumpUntil ([&] { return block.getRateIndex() == 1; });
    EXPECT_EQ (selector.getSelectedIndex(), 1);
    EXPECT_EQ (block.getRateIndex(), 1);
    juce::ignoreUnused (changes);
}

TEST_F (ChainBlocksTest, RatePressAndReleaseOnDifferentCellsWritesNothing)
{
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);
    auto& selector = block.getRateSelector();
    const auto before = parameterValue (ParameterIds::sidechainRate);

    // Neither the pressed cell 0 nor the released cell 3 is the selected one, so a write from
    // either end of the drag would be noticed.
    GuiTest::drag (selector, centreOf (selector, 0), { centreOf (selector, 3) });
    EXPECT_EQ (parameterValue (ParameterIds::sidechainRate), before);
    // The rate was not set in this test, so index 2 is its default, 2/3 when normalised.
    EXPECT_EQ (selector.getSelectedIndex(), 2);
    EXPECT_EQ (selector.getPressedIndex(), -1);
}

TEST_F (ChainBlocksTest, ScOffDisablesTheBarAndTheSelector)
{
    setParameter (ParameterIds::sidechainEnabled, 0.0f);
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);
    auto& bar = block.getAmountBar();
    auto& selector = block.getRateSelector();
    EXPECT_FALSE (bar.isEnabled());
    EXPECT_FALSE (selector.isEnabled());

    const auto amountBefore = parameterValue (ParameterIds::sidechainAmount);
    // An enabled bar would write about 0.11 for the press at x = 5, from (5 - 1) / 38, so an
    // unchanged value shows that the press was ignored too.
    GuiTest::drag (bar, { 5.0f, 10.0f }, { { 2.0f, 10.0f } });
    EXPECT_EQ (parameterValue (ParameterIds::sidechainAmount), amountBefore);

    // Switching SC on by a click restores both at once.
    GuiTest::click (block.getScButton(), { 10.0f, 10.0f });
    EXPECT_GT (parameterValue (ParameterIds::sidechainEnabled), 0.5f);
    // There is deliberately no pumping before these checks: a click on the button has to update
    // the other controls within the same call.
    EXPECT_TRUE (bar.isEnabled());
    EXPECT_TRUE (selector.isEnabled());
}

TEST_F (ChainBlocksTest, AmountDragWritesSnappedValuesAndDisablingEndsTheGesture)
{
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);
    auto& bar = block.getAmountBar();
    GestureRecorder gestures;
    processor->addListener (&gestures);

    // Inner width 38: x = 1 + 19 is the middle.
    bar.mouseDown (GuiTest::mouseEvent (bar, { 20.0f, 10.0f }));
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainAmount), 0.5f);
    // The gesture opens with the press itself, before any movement.
    EXPECT_EQ (gestures.begun, 1);

    // Positions outside the bar are clamped to its ends, so -30 gives 0 and 90 gives 1 instead of
    // values out of range.
    bar.mouseDrag (GuiTest::mouseEvent (bar, { -30.0f, 10.0f }));
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainAmount), 0.0f);
    bar.mouseDrag (GuiTest::mouseEvent (bar, { 90.0f, 10.0f }));
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainAmount), 1.0f);

    // Switching ducking off mid-drag disables the bar and ends the gesture.
    setParameter (ParameterIds::sidechainEnabled, 0.0f);
    // This change comes from outside the block, so the bar learns of it through the message loop.
    GuiTest::pumpUntil ([&] { return ! bar.isEnabled(); });
    EXPECT_FALSE (bar.isDragging());
    EXPECT_EQ (gestures.ended, 1);
    // The mouse release still arrives after the bar was disabled. It must not report a second end,
    // as the host expects one end for each begin.
    bar.mouseUp (GuiTest::mouseEvent (bar, { 90.0f, 10.0f }));
    EXPECT_EQ (gestures.ended, 1);

    GuiTest::pumpUntil ([&] { return std::abs (bar.getValue() - 1.0f) < 1.0e-6f; });
    // The recorder lives on the stack, so it has to be unregistered before it goes out of scope or
    // the processor would keep a dangling pointer.
    processor->removeListener (&gestures);
}

TEST_F (ChainBlocksTest, AmountStepWithinTheSameHundredthWritesNothing)
{
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    setParameter (ParameterIds::sidechainAmount, 0.5f);
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);
    auto& bar = block.getAmountBar();

    int writes = 0;
    // JUCE notifies parameter listeners even when the value written equals the old one, so this
    // counter catches redundant writes that a look at the final value would miss.
    juce::ParameterAttachment counter (*processor->getParameterState().getParameter (ParameterIds::sidechainAmount),
                                       [&] (float) { ++writes; });
    bar.mouseDown (GuiTest::mouseEvent (bar, { 20.0f, 10.0f }));
    // x = 20.1 gives 19.1 / 38 = 0.5026, which snaps to 0.50, the value already set.
    bar.mouseDrag (GuiTest::mouseEvent (bar, { 20.1f, 10.0f }));
    bar.mouseUp (GuiTest::mouseEvent (bar, { 20.1f, 10.0f }));
    GuiTest::pumpFor (20);
    EXPECT_EQ (writes, 0);
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainAmount), 0.5f);
}

TEST_F (ChainBlocksTest, EachAmountGestureAndRateClickIsItsOwnUndoStep)
{
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    SidechainBlock block (*processor);
    block.setBounds (0, 0, 100, 132);

    // A named pattern edit first.
    auto pattern = processor->getPatternLibrary().getPattern (4);
    // Copied before the step is changed, because the edit is pushed with both its old and its new
    // content.
    const auto before = pattern;
    pattern.steps.set (0, 0.25f);
    processor->beginUndoTransaction ("Edit Pattern");
    processor->pushPatternEdit (4, before, pattern);

    auto& bar = block.getAmountBar();
    // The drag ends at (10 - 1) / 38 = 0.237, so the amount moves well away from its default of 1.
    GuiTest::drag (bar, { 20.0f, 10.0f }, { { 10.0f, 10.0f } });
    const auto amountAfterDrag = parameterValue (ParameterIds::sidechainAmount);
    // Records the drag in the history before the click below changes a second parameter.
    flushUndo();

    auto& selector = block.getRateSelector();
    GuiTest::click (selector, centreOf (selector, 0));
    flushUndo();
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainRate), 0.0f);

    auto& undo = processor->getUndoManager();
    ASSERT_TRUE (undo.canUndo());
    // Steps come back in reverse order: this one returns the rate to its default index 2 and must
    // leave the dragged amount alone.
    processor->undo();
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainRate), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainAmount), amountAfterDrag);

    processor->undo();
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::sidechainAmount), 1.0f);
    EXPECT_NEAR (processor->getPatternLibrary().getPattern (4).steps[0], 0.25f, 1.0e-6f)
        << "undoing the amount gesture leaves the pattern edit before it";

    processor->undo();
    EXPECT_NEAR (processor->getPatternLibrary().getPattern (4).steps[0], before.steps[0], 1.0e-6f);
}

TEST_F (ChainBlocksTest, AmountBarDrawsHalfFillAndPercent)
{
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    setParameter (ParameterIds::sidechainAmount, 0.5f);
    SidechainBlock block (*processor);
    host.addAndMakeVisible (block);
    block.setBounds (0, 0, 100, 132);
    GuiTest::pumpFor (10);

    const auto image = GuiTest::snapshotAndWrite (block, "ducking-block");
    const auto& bar = block.getAmountBar();
    EXPECT_EQ (bar.getValue(), 0.5f);
    // The fill covers the left half of the bar's inner area, not the right.
    const int y = bar.getY() + 4;
    // The bar spans x = 52 to 92 in the block, so the samples at 57 and 87 lie on either side of
    // its middle, 72.
    const auto filled = image.getPixelAt (bar.getX() + 5, y);
    const auto empty = image.getPixelAt (bar.getRight() - 5, y);
    // Comparing the two samples with a margin of 10 keeps the test independent of the theme's
    // exact colours.
    EXPECT_GT (filled.getBlue(), empty.getBlue() + 10);
}

// ---- Bypass block and scrim

TEST_F (ChainBlocksTest, ScrimSwallowsClicksWhileTheBypassButtonStaysOnTop)
{
    SidechainBlock ducking (*processor);
    BypassBlock bypass (*processor);
    BypassScrim scrim;
    host.setSize (300, 200);
    host.addAndMakeVisible (ducking);
    ducking.setBounds (100, 40, 100, 132);
    // Unlike addAndMakeVisible, this adds the scrim hidden, so it stays out of the way until it is
    // shown below.
    host.addChildComponent (scrim);
    scrim.setBounds (host.getLocalBounds());
    host.addAndMakeVisible (bypass);
    // The slot is relative to the ducking block, so its position is added: (72, 104) + (100, 40).
    // The button is a sibling of that block, not its child, which lets it be raised above the
    // scrim.
    bypass.setBounds (ducking.getBypassSlot() + ducking.getPosition());
    EXPECT_EQ (bypass.getBounds(), juce::Rectangle<int> (172, 144, 28, 28));

    openHistory();
    setParameter (ParameterIds::globalBypass, 1.0f);
    // Puts bypass on into the history before the click, so that the later undo takes back the
    // click and lands on bypass on.
    flushUndo();
    ASSERT_TRUE (BypassScrim::shouldShow (processor->getParameterState()));
    scrim.setVisible (true);
    // The order of these two calls matters: the last component brought to the front ends up on
    // top.
    scrim.toFront (false);
    bypass.toFront (false);

    EXPECT_EQ (host.getComponentAt (110, 50), &scrim);
    EXPECT_EQ (host.getComponentAt (186, 158), &bypass.getButton());

    // Clicks go where JUCE sends them: to the component the host finds at the point.
    const auto clickAt = [this] (juce::Point<int> point)
    {
        auto* target = host.getComponentAt (point);
        // A fatal assertion leaves this lambda but not the test, which carries on with its next
        // statement.
        ASSERT_NE (target, nullptr);
        GuiTest::click (*target, target->getLocalPoint (&host, point).toFloat());
    };
    const auto scButton = ducking.getScButton().getBounds().getCentre() + ducking.getPosition();
    const auto scBefore = parameterValue (ParameterIds::sidechainEnabled);
    clickAt (scButton);
    EXPECT_EQ (parameterValue (ParameterIds::sidechainEnabled), scBefore) << "the scrim took the click";

    clickAt ({ 186, 158 });
    EXPECT_LT (parameterValue (ParameterIds::globalBypass), 0.5f);
    // The answer follows the parameter at once, while the button's toggle state is awaited further
    // down.
    EXPECT_FALSE (BypassScrim::shouldShow (processor->getParameterState()));

    // Undo restores the bypass and with it the scrim's state.
    flushUndo();
    processor->undo();
    EXPECT_GT (parameterValue (ParameterIds::globalBypass), 0.5f);
    EXPECT_TRUE (BypassScrim::shouldShow (processor->getParameterState()));
    GuiTest::pumpUntil ([&] { return bypass.getButton().getToggleState(); });
    EXPECT_TRUE (bypass.getButton().getToggleState());

    // Without the scrim the same click reaches the ducking block.
    scrim.setVisible (false);
    // Bypass is on again after the undo, so this also shows that the scrim alone holds clicks
    // back, not the bypass parameter.
    clickAt (scButton);
    EXPECT_NE (parameterValue (ParameterIds::sidechainEnabled), scBefore);
}

TEST_F (ChainBlocksTest, BypassButtonDrawsItsIconAndNothingWhenTiny)
{
    BypassBlock bypass (*processor);
    host.addAndMakeVisible (bypass);
    bypass.setBounds (0, 0, 28, 28);
    // A 9 pixel icon centred in 28 starts at (28 - 9) / 2 = 9.5.
    EXPECT_EQ (bypass.getButton().getIconArea(), juce::Rectangle<float> (9.5f, 9.5f, 9.0f, 9.0f));
    juce::Array<juce::Rectangle<int>> rects;
    bypass.getButton().getDebugRects (rects);
    ASSERT_EQ (rects.size(), 1);
    // Rounded to whole pixels, 9.5 becomes 10 and the size stays 9; an enclosing rectangle would
    // have grown to 10.
    EXPECT_EQ (rects[0], juce::Rectangle<int> (10, 10, 9, 9));

    setParameter (ParameterIds::globalBypass, 1.0f);
    GuiTest::pumpUntil ([&] { return bypass.getButton().getToggleState(); });
    const auto on = GuiTest::snapshotAndWrite (bypass, "bypass-on");
    // Toggled: the accent border.
    EXPECT_GT (on.getPixelAt (1, 14).getBlue(), 200);

    bypass.setBounds (0, 0, 2, 2);
    const auto tiny = GuiTest::snapshot (bypass);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ (GuiTest::pixel (tiny, x, y), 0u);
}

// ---- Global block

TEST (GlobalBlockLabels, PercentTexts)
{
    struct Case { double value; const char* swing; const char* mix; };
    // Swing is measured from the centre on a doubled scale, so 0.505 reads +1%, while the same
    // value as a mix is 50.5 and reads 50%. The centre itself carries no sign.
    const Case cases[] = {
        { 0.5, "0%", "50%" },   { 0.505, "+1%", "50%" }, { 0.0, "-100%", "0%" },
        { 1.0, "+100%", "100%" }, { 0.75, "+50%", "75%" }, { 0.25, "-50%", "25%" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (GlobalBlock::swingText (c.value), c.swing) << c.value;
        EXPECT_EQ (GlobalBlock::mixText (c.value), c.mix) << c.value;
    }
}

TEST_F (ChainBlocksTest, GlobalBlockLayoutAndLabelsFollowTheParameters)
{
    setParameter (ParameterIds::swing, 0.5f);
    setParameter (ParameterIds::globalVolume, 1.0f);
    // Held by pointer so that the test can destroy the block while host and the look and feel
    // still exist.
    auto block = std::make_unique<GlobalBlock> (*processor);
    host.addAndMakeVisible (*block);
    block->setBounds (0, 0, 152, 120);
    EXPECT_EQ (block->getSwingKnob().getPosition(), juce::Point<int> (8, 8));
    EXPECT_EQ (block->getMixKnob().getPosition(), juce::Point<int> (80, 8));
    block->setSize (152, 132);
    // The 12 extra pixels of height are split evenly, moving the knobs down by 6 and leaving their
    // x positions alone.
    EXPECT_EQ (block->getSwingKnob().getPosition(), juce::Point<int> (8, 14));
    EXPECT_EQ (block->getMixKnob().getPosition(), juce::Point<int> (80, 14));

    EXPECT_TRUE (block->isMixBound());
    EXPECT_TRUE (block->isSwingBound());
    EXPECT_EQ (block->getSwingValueLabel().getText(), "0%");
    EXPECT_EQ (block->getMixValueLabel().getText(), "100%");

    setParameter (ParameterIds::swing, 0.75f);
    setParameter (ParameterIds::globalVolume, 0.5f);
    // The mix was set last, so once its label has changed the swing label is expected to be up to
    // date as well.
    GuiTest::pumpUntil ([&] { return block->getMixValueLabel().getText() == "50%"; });
    EXPECT_EQ (block->getSwingValueLabel().getText(), "+50%");
    EXPECT_EQ (block->getMixValueLabel().getText(), "50%");
    GuiTest::snapshotAndWrite (*block, "global-block");

    // Knobs let go of the block's look and feel before it is destroyed.
    block.reset();
}

TEST_F (ChainBlocksTest, KnobGestureIsOneUndoStep)
{
    GlobalBlock block (*processor);
    host.addAndMakeVisible (block);
    block.setBounds (0, 0, 152, 120);
    auto& knob = block.getMixKnob();
    openHistory();

    // Two downward moves within one press. If each move were its own undo step, a single undo
    // would stop at a value between the two instead of returning to 1.
    GuiTest::drag (knob, { 32.0f, 32.0f }, { { 32.0f, 62.0f }, { 32.0f, 92.0f } });
    const auto dragged = parameterValue (ParameterIds::globalVolume);
    EXPECT_LT (dragged, 1.0f);
    flushUndo();
    processor->undo();
    EXPECT_FLOAT_EQ (parameterValue (ParameterIds::globalVolume), 1.0f);
}
