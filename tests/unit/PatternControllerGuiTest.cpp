/*
 * Drives the pattern selector, the pattern editor and the step sequencer's controller against a
 * real processor, then judges them by stored patterns, undo history and sound. Mouse events and
 * drops enter through the components, and the edits they cause reach the processor while the
 * editor is still open. Rendering a constant input of 1 turns the gate into a number: 1 is open, 0
 * is closed. The controllers are built on the processor, so they are created after it and go
 * before it is replaced or torn down.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/SequencerController.h"
#include "UI/Pattern/DragDescription.h"
#include "UI/Pattern/PatternController.h"
#include "UI/Theme/CustomLookAndFeel.h"

namespace
{
    using HeaderControl = PatternEditorLayout::HeaderControl;

    // Averages magnitudes over the half-open range from `from` up to `to`. The range must not be
    // empty, as its length is the divisor.
    float mean (const std::vector<float>& samples, size_t from, size_t to)
    {
        double sum = 0.0;
        for (auto i = from; i < to; ++i)
            sum += std::abs (samples[i]);
        return (float) (sum / (double) (to - from));
    }
}

class PatternControllerTest : public ProcessorFixture
{
protected:
    // Parameters are set before the controllers exist, so their first sync and refresh already see
    // the neutral state.
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
        // Unity gain end to end, so a level of 1 means the gate is open.
        setParameter (ParameterIds::limiterEnabled, 0.0f);
        makeControllers();
    }

    // The pattern controller goes first because it holds a raw pointer to the sequencer
    // controller. Both go before the base fixture, whose processor they were built on.
    void TearDown() override
    {
        controller.reset();
        sequencer.reset();
        ProcessorFixture::TearDown();
    }

    // What the editor builds: both controllers, the selector and the pattern editor laid out.
    void makeControllers()
    {
        controller = std::make_unique<PatternController> (*processor);
        sequencer = std::make_unique<SequencerController> (*processor);
        // A non-owning link made after construction. The controller has to cope with null here,
        // which the drop test checks.
        controller->sequencerController = sequencer.get();
        controller->getSelector().setBounds (0, 0, 584, 296);
        controller->getEditor().setBounds (0, 0, 584, 296);
        controller->getEditor().setLookAndFeel (&lookAndFeel);
        sequencer->getBlock().setBounds (0, 0, 644, 132);
        sequencer->syncWithProcessor();
        controller->refreshLiveThumbnails();
        controller->refreshThumbnails();
    }

    // The editor window closes: its controllers go, the processor stays.
    void closeWindow()
    {
        // The fixture keeps the look and feel for the next window, so the editor is detached from
        // it while the controller can still reach the editor.
        controller->getEditor().setLookAndFeel (nullptr);
        controller.reset();
        sequencer.reset();
    }

    // Syncs by hand right after the parameter change, so the controller knows the new state before
    // the next statement.
    void switchSequencer (bool on)
    {
        setParameter (ParameterIds::stepSequencerEnabled, on ? 1.0f : 0.0f);
        sequencer->syncWithProcessor();
    }

    juce::Point<float> centreOf (juce::Component& component) { return component.getLocalBounds().getCentre().toFloat(); }

    void clickHeader (HeaderControl control)
    {
        auto& editor = controller->getEditor();
        // The position comes from the editor's own layout, so the click follows the control if the
        // header is rearranged.
        const auto point = editor.getHeaderLayout().bounds (control).getCentre().toFloat();
        GuiTest::click (editor, point);
    }

    // Drags the VOL lane of the open slot flat at the given value, step by step.
    void drawVolumeLane (float value)
    {
        auto& editor = controller->getEditor();
        const auto grid = editor.getGridLayout();
        // Values above one half aim one pixel higher than their line. The 0 and 0.5 used in these
        // tests aim at the line itself.
        const auto y = grid.yOf (value) - (value > 0.5f ? 1.0f : 0.0f);
        // Aims at the middle of a cell, half a cell width from either neighbour, so rounding
        // cannot hit the wrong step.
        const auto x = [&] (int step) { return (float) grid.left + ((float) step + 0.5f) * grid.cellWidth; };
        const auto left = juce::ModifierKeys::leftButtonModifier;
        // The press writes step 0, and the drag then stops at the centre of each following step,
        // so the lane is drawn without relying on the editor to fill gaps.
        editor.mouseDown (GuiTest::mouseEvent (editor, { x (0), y }, left));
        for (int step = 1; step < grid.count; ++step)
            editor.mouseDrag (GuiTest::mouseEvent (editor, { x (step), y }, left, 1, { x (0), y }, true));
        editor.mouseUp (GuiTest::mouseEvent (editor, { x (grid.count - 1), y }, {}, 1, { x (0), y }, true));
    }

    // The mean level at the end of the next block: what the processor plays now.
    float levelOfNextBlock()
    {
        // Only the second half of the block is averaged, which leaves out a short gate ramp at its
        // start.
        const auto output = renderConstant (1.0f, maxBlock, maxBlock);
        return mean (output, output.size() / 2, output.size());
    }

    // The level once the gate's ramp has settled.
    float settledLevel()
    {
        // Four blocks are rendered and dropped first. Tests use this after Cancel or undo, when
        // the gate has to open again.
        renderConstant (1.0f, 4 * maxBlock, maxBlock);
        return levelOfNextBlock();
    }

    juce::String lastUndoName()
    {
        // copyState flushes pending parameter changes into the state tree, and with them into the
        // undo history. Without it a change just made could be missed. With nothing to undo, the
        // result is an empty string.
        processor->getParameterState().copyState();
        return processor->getUndoManager().canUndo() ? processor->getUndoManager().getUndoDescription() : juce::String();
    }

    // Declared before the controllers, so it is destroyed after them. A component refers to its
    // look and feel without owning it.
    CustomLookAndFeel lookAndFeel;
    std::unique_ptr<PatternController> controller;
    std::unique_ptr<SequencerController> sequencer;
};

TEST_F (PatternControllerTest, ClickMakesTheActivePatternInOneTransaction)
{
    switchSequencer (false);
    auto* active = processor->getParameterState().getParameter (ParameterIds::activePattern);

    GuiTest::click (*controller->getSelector().getThumbnail (31), centreOf (*controller->getSelector().getThumbnail (31)));
    // The slot is the last of 32, so its normalised value is 31/31 = 1. The message loop is pumped
    // because the click need not take effect at once.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return active->getValue() > 0.99f; }));
    EXPECT_FLOAT_EQ (active->getValue(), 1.0f);
    EXPECT_EQ (lastUndoName(), "Active Pattern");
    // A single undo must empty the history. Anything left would mean the click was split into
    // several steps.
    processor->undo();
    processor->getParameterState().copyState();
    EXPECT_FALSE (processor->getUndoManager().canUndo()) << "one transaction";

    controller->selectActivePattern (0);
    EXPECT_FLOAT_EQ (active->getValue(), 0.0f);

    // With the sequencer on the steps choose: no transaction, no change.
    switchSequencer (true);
    // Flushes the switch change before clearing, otherwise it could enter the history later and
    // look like a result of the selection.
    processor->getParameterState().copyState();
    processor->getUndoManager().clearUndoHistory();
    controller->selectActivePattern (12);
    EXPECT_FLOAT_EQ (active->getValue(), 0.0f);
    EXPECT_EQ (lastUndoName(), "");
}

TEST_F (PatternControllerTest, DroppedStepAssignsItsSelectionOrItself)
{
    switchSequencer (true);
    auto& block = sequencer->getBlock();
    auto& selector = controller->getSelector();
    // Stands in for a real drag: it hands the selector the step's description and a point in the
    // middle of the target thumbnail, so the selector has to find the slot from the position.
    const auto dropStep = [&] (int step, int pattern) {
        const auto* thumbnail = selector.getThumbnail (pattern);
        selector.itemDropped ({ makeStepDragDescription (step), nullptr, thumbnail->getBounds().getCentre() });
    };
    const auto slots = [&] {
        std::vector<int> indices;
        for (int step = 0; step < 8; ++step)
            indices.push_back (sequencer->getStepPatternIndex (step));
        return indices;
    };

    sequencer->assignPatternToSteps (0, { 0, 1, 2, 3, 4, 5, 6, 7 });
    // Step 3 belongs to the selection 1 to 3, so dropping it assigns pattern 5 to the whole
    // selection.
    block.selectStepRange (1, 3);
    dropStep (3, 5);
    EXPECT_EQ (slots(), (std::vector<int> { 0, 5, 5, 5, 0, 0, 0, 0 }));
    EXPECT_EQ (selector.getSelectedIndex(), 5);

    sequencer->assignPatternToSteps (0, { 0, 1, 2, 3, 4, 5, 6, 7 });
    // Step 3 is now outside the selection 1 to 2, so the drop changes that step alone.
    block.selectStepRange (1, 2);
    dropStep (3, 5);
    EXPECT_EQ (slots(), (std::vector<int> { 0, 0, 0, 5, 0, 0, 0, 0 }));
    EXPECT_EQ (block.getSelectedSteps(), (std::vector<int> { 1, 2 })) << "the block's selection stays";

    // Nothing while the sequencer is off or before the editor links the controllers.
    switchSequencer (false);
    // Step 3 still holds 5 from the last drop, so a 9 would show that the call got through.
    controller->assignPatternToDroppedStep (9, 3);
    EXPECT_EQ (sequencer->getStepPatternIndex (3), 5);
    switchSequencer (true);
    controller->sequencerController = nullptr;
    controller->assignPatternToDroppedStep (9, 3);
    EXPECT_EQ (sequencer->getStepPatternIndex (3), 5);
}

TEST_F (PatternControllerTest, BarsUntilLiveRandomOfTheOpenSlot)
{
    auto pattern = VolumePattern (16, "Live");
    pattern.liveRandom.intervalBars = 4;
    setSlotPattern (6, pattern);
    playHead.playing = true;

    // With an interval of four bars, 4 s is two bars in and leaves 2. At 7 s half a bar is left
    // and counts as 1, while at 7.96 s the remaining 0.02 bar counts as 0. At 8 s the next
    // interval starts at 4 again, and a negative time also reads 4.
    struct Case { double seconds; int expected; };
    // One bar is two seconds at 120 BPM in 4/4.
    const Case cases[] = { { 0.0, 4 }, { 4.0, 2 }, { 7.0, 1 }, { 7.96, 0 }, { 8.0, 4 }, { -1.0, 4 } };

    EXPECT_EQ (controller->getBarsUntilLiveRandom(), 1) << "no slot open: an interval of one bar";
    controller->openEditor (6);
    for (const auto& c : cases)
    {
        playHead.seconds = c.seconds;
        // 120 BPM is two quarter notes a second, so both position fields describe the same moment.
        playHead.ppq = c.seconds * 2.0;
        juce::AudioBuffer<float> buffer (2, 16);
        buffer.clear();
        // The count follows the position of the last processed block, so a block must run before
        // it is read.
        processOneBlock (buffer);
        EXPECT_EQ (controller->getBarsUntilLiveRandom(), c.expected) << c.seconds;
    }
}

TEST_F (PatternControllerTest, EditsPlayAtOnceAndCancelReverts)
{
    switchSequencer (false);
    ASSERT_NEAR (levelOfNextBlock(), 1.0f, 0.01f);
    // The switch reaches the history at once; the edit must add nothing.
    processor->clearUndoHistory();

    controller->openEditor (0);
    EXPECT_TRUE (controller->isEditorOpen());
    EXPECT_TRUE (controller->getEditor().isVisible());
    EXPECT_FALSE (controller->getEditor().isEdited());

    drawVolumeLane (0.0f);
    EXPECT_TRUE (processor->hasPendingEdit (0));
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f) << "the edit is heard from the next block";
    EXPECT_FALSE (processor->getUndoManager().canUndo()) << "no undo step before Save";
    GuiTest::snapshotOverBackground (controller->getEditor(), juce::Colours::black, "pattern-editor-slot-0-edited");

    // Cancel has to drop the pending edit in the processor too, not only hide the editor, or the
    // closed gate would keep sounding.
    clickHeader (HeaderControl::cancel);
    EXPECT_FALSE (controller->isEditorOpen());
    EXPECT_FALSE (processor->hasPendingEdit (0));
    EXPECT_NEAR (settledLevel(), 1.0f, 0.01f) << "Cancel plays the library pattern again";
}

TEST_F (PatternControllerTest, SaveMakesOneEditPatternStepOnlyForAChange)
{
    switchSequencer (false);
    const auto before = processor->getPatternLibrary().getPattern (0);

    controller->openEditor (0);
    clickHeader (HeaderControl::save);
    // With nothing edited, the click on Save may leave the editor open. Saving is then called
    // directly, so the check for an empty history covers a real save.
    if (controller->isEditorOpen())
        controller->saveEditedPattern();
    EXPECT_FALSE (controller->isEditorOpen());
    EXPECT_EQ (lastUndoName(), "") << "nothing changed, nothing to undo";

    controller->openEditor (0);
    drawVolumeLane (0.0f);
    clickHeader (HeaderControl::save);
    EXPECT_FALSE (controller->isEditorOpen());
    EXPECT_EQ (lastUndoName(), "Edit Pattern");
    EXPECT_FLOAT_EQ (processor->getPatternLibrary().getPattern (0).steps[3], 0.0f);
    EXPECT_TRUE (controller->getSelector().getThumbnail (0)->isEdited());
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f);

    processor->undo();
    EXPECT_TRUE (processor->getPatternLibrary().getPattern (0).isEquivalentTo (before));
    // Both refreshes are called by hand after the undo, so the thumbnail's mark is compared with
    // the restored library pattern.
    controller->refreshLiveThumbnails();
    controller->refreshThumbnails();
    EXPECT_FALSE (controller->getSelector().getThumbnail (0)->isEdited());
    EXPECT_NEAR (settledLevel(), 1.0f, 0.01f);
}

TEST_F (PatternControllerTest, PresetLoadWhileOpenDropsLaterEditsAndSaveOnlyCloses)
{
    switchSequencer (false);
    controller->openEditor (2);
    // Leaves an unsaved edit in slot 2, so the preset load has something to discard while the
    // editor stays open.
    drawVolumeLane (0.0f);

    PresetInfo info;
    info.source = PresetSource::factory;
    info.index = 0;
    ASSERT_TRUE (processor->loadPreset (info));
    // Taken after the load and before more drawing. Save must leave the library equal to this,
    // although the editor still holds older content.
    const auto loaded = processor->getPatternLibrary().getPattern (2);

    drawVolumeLane (0.5f);
    EXPECT_FALSE (processor->hasPendingEdit (2)) << "the load cleared it and the later edit is not stored";
    clickHeader (HeaderControl::save);
    EXPECT_FALSE (controller->isEditorOpen());
    EXPECT_TRUE (processor->getPatternLibrary().getPattern (2).isEquivalentTo (loaded));
    EXPECT_EQ (lastUndoName(), "");
}

TEST_F (PatternControllerTest, EditLeftOpenWhenTheWindowClosesIsKeptPlayedSavedAndReopened)
{
    switchSequencer (false);
    controller->openEditor (0);
    drawVolumeLane (0.0f);
    // Closed without Save or Cancel, so the edit survives only in the processor.
    closeWindow();

    EXPECT_TRUE (processor->hasPendingEdit (0));
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f) << "the parked edit keeps playing";

    // A new window picks the parked edit up as unsaved.
    makeControllers();
    controller->openEditor (0);
    EXPECT_TRUE (controller->getEditor().isEdited());
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f);
    closeWindow();

    // The project is saved and reopened in a new instance: the same sound, still unsaved.
    juce::MemoryBlock state;
    processor->getStateInformation (state);
    // The state was taken from the old instance before this replaces it, and the window is already
    // closed, so no controller is left on the destroyed processor.
    processor = std::make_unique<TrellumAudioProcessor>();
    processor->setPlayHead (&playHead);
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    processor->prepareToPlay (sampleRate, maxBlock);
    processor->setStateInformation (state.getData(), (int) state.getSize());
    // Heard before a new window exists, so the edit must have travelled in the saved state itself.
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f);

    makeControllers();
    controller->openEditor (0);
    EXPECT_TRUE (controller->getEditor().isEdited()) << "the reopened editor shows the edit as unsaved";
    EXPECT_FLOAT_EQ (controller->getEditor().getPendingEdit().steps[5], 0.0f);
    EXPECT_TRUE (controller->getSelector().getThumbnail (0)->isEdited());

    // Cancel brings back the open gate even in the new instance: the state kept the library
    // pattern apart from the unsaved edit.
    clickHeader (HeaderControl::cancel);
    EXPECT_NEAR (settledLevel(), 1.0f, 0.01f);
}

TEST_F (PatternControllerTest, LiveRandomOnlyChangeStaysMarkedThroughEveryRefresh)
{
    // Changes only the live random interval and leaves the steps alone, so a refresh that compared
    // just the lanes would lose the mark.
    auto pattern = processor->getPatternLibrary().getPattern (4);
    pattern.liveRandom.intervalBars = 8;
    processor->storePattern (4, pattern);

    controller->refreshThumbnailFlags (4);
    EXPECT_TRUE (controller->getSelector().getThumbnail (4)->isEdited());
    controller->refreshThumbnails();
    EXPECT_TRUE (controller->getSelector().getThumbnail (4)->isEdited());
    controller->refreshLiveThumbnails();
    EXPECT_TRUE (controller->getSelector().getThumbnail (4)->isEdited());
}

