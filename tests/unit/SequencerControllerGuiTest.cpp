/*
 * Drives the step controller against a real processor and checks parameters, locks, undo names and
 * the state of the step buttons. SetUp builds the controller on the fixture's processor, and its
 * onChanged callback counts into changes. A test sets parameters with the helpers, calls the
 * controller or clicks its button, then reads the result back from both processor and block.
 * Parameter changes reach the undo manager only on a flush, so undo names are read through
 * lastUndoName. openMarker and undoNameAfterAnotherChange work as a pair around a call that should
 * open no transaction.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/SequencerController.h"

namespace
{
    // Counts the host-visible writes to each step parameter.
    struct StepWriteCounter : juce::AudioProcessorListener
    {
        // Step numbers in the order of the writes, duplicates kept, so comparing with a list
        // checks order and count as well.
        std::vector<int> writes;

        void audioProcessorParameterChanged (juce::AudioProcessor* processor, int index, float) override
        {
            // The cast result is used unchecked, so a parameter that changes while this listens
            // has to carry an ID.
            const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor->getParameters()[index])->paramID;
            // Other parameters are left out. The number ending the ID counts from 0 and is the
            // step itself.
            if (id.startsWith (ParameterIds::stepPatternPrefix))
                writes.push_back (id.getTrailingIntValue());
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    };
}

class SequencerControllerTest : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        controller = std::make_unique<SequencerController> (*processor);
        controller->onChanged = [this] { ++changes; };
        controller->getBlock().setSize (644, 132);
    }

    void TearDown() override
    {
        // The controller was built on the processor, so it goes before the fixture's own teardown,
        // the reverse of SetUp.
        controller.reset();
        ProcessorFixture::TearDown();
    }

    void switchSequencer (bool on)
    {
        // The explicit sync after the write lets a test look at the block at once, without pumping
        // messages.
        setParameter (ParameterIds::stepSequencerEnabled, on ? 1.0f : 0.0f);
        controller->syncWithProcessor();
    }

    // Slots 0 to 31 spread over the normalised range 0 to 1: slot 9 becomes 9/31, about 0.29, and
    // slot 31 becomes 1.
    void setStep (int step, int slot) { setParameter (ParameterIds::stepPattern[step], (float) slot / 31.0f); }

    std::vector<int> selectedFlags()
    {
        std::vector<int> steps;
        for (int i = 0; i < 8; ++i)
            if (controller->getBlock().getStep (i).isSelected())
                steps.push_back (i);
        return steps;
    }

    // The returned copy is dropped. What counts is that copyState first moves pending parameter
    // values into the state tree, where the undo manager records them.
    void flush() { processor->getParameterState().copyState(); }

    // The name of the undo step the latest parameter changes went into.
    juce::String lastUndoName()
    {
        flush();
        return processor->getUndoManager().getUndoDescription();
    }

    // Opens a named step holding one change, so that a later change shows
    // whether a new transaction was begun in between.
    void openMarker()
    {
        processor->beginUndoTransaction ("Marker");
        setStep (7, markerSlot++);
        ASSERT_EQ (lastUndoName(), "Marker");
    }

    // A change joins the newest transaction. If the call under test began one, its name comes back
    // here, otherwise "Marker" does.
    juce::String undoNameAfterAnotherChange()
    {
        setStep (7, markerSlot++);
        return lastUndoName();
    }

    // Goes up with each marker change, so step 7 really changes every time; an unchanged value
    // would leave nothing to record. It has to stay within 31, the last slot.
    int markerSlot = 20;

    std::unique_ptr<SequencerController> controller;
    int changes = 0;
};

TEST_F (SequencerControllerTest, AssignSkipsLockedStepsAndEncodesTheSlot)
{
    switchSequencer (true);
    setStep (1, 0);
    setStep (3, 9);
    processor->setLockedStep (3, true);

    // Both steps are asked for, but step 3 is locked and keeps its slot 9.
    controller->assignPatternToSteps (5, { 1, 3 });
    EXPECT_EQ (controller->getStepPatternIndex (1), 5);
    EXPECT_FLOAT_EQ (processor->getParameterState().getParameter (ParameterIds::stepPattern[1])->getValue(), 5.0f / 31.0f);
    EXPECT_EQ (controller->getStepPatternIndex (3), 9);
    EXPECT_EQ (lastUndoName(), "Assign Pattern");
    // Captions count from 1, so slot 5 shows as 6.
    EXPECT_EQ (controller->getBlock().getStep (1).getCaption(), "PAT 6");

    controller->assignPatternToSteps (31, { 0 });
    EXPECT_FLOAT_EQ (processor->getParameterState().getParameter (ParameterIds::stepPattern[0])->getValue(), 1.0f);

    // Out of range: nothing, not even a transaction.
    openMarker();
    controller->assignPatternToSteps (32, { 0 });
    controller->assignPatternToSteps (4, {});
    EXPECT_EQ (undoNameAfterAnotherChange(), "Marker");
}

TEST_F (SequencerControllerTest, RandomiseWritesOnlyUnlockedSteps)
{
    switchSequencer (true);
    processor->setLockedStep (0, true);
    processor->setLockedStep (7, true);
    StepWriteCounter counter;
    processor->addListener (&counter);

    controller->randomizeSteps();
    // The counter is a local object, so it has to be unregistered before the test returns.
    processor->removeListener (&counter);

    // Steps 0 and 7 are locked. The exact list also fails if a step is written twice.
    EXPECT_EQ (counter.writes, (std::vector<int> { 1, 2, 3, 4, 5, 6 }));
    EXPECT_EQ (lastUndoName(), "Randomize Steps");
}

TEST_F (SequencerControllerTest, ResetAndItsUndoCoverParametersLocksAndInterval)
{
    switchSequencer (true);
    for (int step = 0; step < 8; ++step)
        setStep (step, step + 3);
    setParameter (ParameterIds::sequencerLiveEnabled, 1.0f);
    processor->setShuffleBars (6);
    // 0x24 has bits 2 and 5 set, so steps 2 and 5 are locked.
    processor->setLockedStepMask (0x24);
    // Records the setup now, so that it isn't still pending when the reset begins and taken back
    // along with it by the undo.
    flush();

    // Unlike assigning and randomising, the reset also clears locked steps: 2 and 5 must end at
    // slot 0 too.
    controller->resetSteps();
    flush();
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ (controller->getStepPatternIndex (step), 0) << step;
    EXPECT_LT (processor->getParameterState().getParameter (ParameterIds::sequencerLiveEnabled)->getValue(), 0.5f);
    EXPECT_EQ (processor->getShuffleBars(), 2);
    EXPECT_EQ (processor->getLockedStepMask(), 0);
    EXPECT_FALSE (controller->getBlock().getStep (2).isLocked());

    ASSERT_EQ (processor->getUndoManager().getUndoDescription(), "Reset Steps");
    processor->undo();
    flush();
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ (controller->getStepPatternIndex (step), step + 3) << step;
    EXPECT_GT (processor->getParameterState().getParameter (ParameterIds::sequencerLiveEnabled)->getValue(), 0.5f);
    // Shuffle bars and locks come back with the same single undo as the parameters, so the reset
    // has to record them in one transaction.
    EXPECT_EQ (processor->getShuffleBars(), 6);
    EXPECT_EQ (processor->getLockedStepMask(), 0x24);

    processor->redo();
    flush();
    EXPECT_EQ (controller->getStepPatternIndex (4), 0);
    EXPECT_EQ (processor->getShuffleBars(), 2);
    EXPECT_EQ (processor->getLockedStepMask(), 0);
}

TEST_F (SequencerControllerTest, ToggleOpensATransactionOnlyForAChange)
{
    switchSequencer (false);
    auto& seq = controller->getBlock().getSequencerButton();
    openMarker();

    changes = 0;
    seq.triggerClick();
    // triggerClick only posts a message, so the loop has to run until the callback has counted.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return changes > 0; }));
    EXPECT_GT (processor->getParameterState().getParameter (ParameterIds::stepSequencerEnabled)->getValue(), 0.5f);
    EXPECT_EQ (lastUndoName(), "Toggle Sequencer");
    EXPECT_TRUE (controller->getBlock().getRandomButton().isEnabled());
    EXPECT_EQ (selectedFlags(), (std::vector<int> { 0 })) << "switching on with nothing selected selects step 0";

    // The button already matches the parameter: no new transaction, still a resync.
    openMarker();
    changes = 0;
    controller->toggleSequencer();
    EXPECT_EQ (undoNameAfterAnotherChange(), "Marker");
    EXPECT_GE (changes, 1);

    // Switching off and on again keeps a selected step 4.
    controller->selectStep (4);
    switchSequencer (false);
    EXPECT_TRUE (selectedFlags().empty());
    EXPECT_FALSE (controller->getBlock().getStep (2).isEnabled());
    // Sets the block's stored selection while the sequencer is off. Switching on must keep this 4
    // and not fall back to step 0.
    controller->getBlock().setSelectedStep (4);
    switchSequencer (true);
    EXPECT_EQ (controller->getBlock().getSelectedStep(), 4);
}

TEST_F (SequencerControllerTest, SelectingSteps)
{
    switchSequencer (true);
    controller->selectStep (3);
    EXPECT_EQ (selectedFlags(), (std::vector<int> { 3 }));
    controller->selectStep (3);
    EXPECT_EQ (selectedFlags(), (std::vector<int> { 0 })) << "a second click goes back to step 0";
    EXPECT_EQ (controller->getBlock().getSelectedStep(), 0);
    controller->selectStep (0);
    EXPECT_EQ (selectedFlags(), (std::vector<int> { 0 }));

    // A click on the end of a dragged range, and a click elsewhere, end the range.
    for (const int click : { 6, 4 })
    {
        controller->getBlock().selectStepRange (3, 6);
        controller->selectStep (click);
        // Step 6 ends the range and acts as already selected, so clicking it goes back to step 0.
        // Step 4 lies inside the range and becomes the only selection.
        const std::vector<int> expected { click == 6 ? 0 : click };
        EXPECT_EQ (selectedFlags(), expected) << "click on " << click;
        EXPECT_EQ (controller->getBlock().getSelectedSteps(), expected) << "click on " << click;
    }

    switchSequencer (false);
    changes = 0;
    controller->selectStep (5);
    EXPECT_TRUE (selectedFlags().empty());
    EXPECT_EQ (changes, 0);
}

TEST_F (SequencerControllerTest, DropsAssignToTheSelectionOrTheStepAlone)
{
    switchSequencer (true);
    auto& block = controller->getBlock();
    controller->selectStep (1);
    block.selectStepRange (1, 3);
    for (int step = 0; step < 8; ++step)
        setStep (step, 0);

    // Step 2 is inside the selection 1 to 3, so all three steps take slot 12.
    controller->dropPatternOnStep (2, 12);
    for (int step = 0; step < 8; ++step)
        EXPECT_EQ (controller->getStepPatternIndex (step), step >= 1 && step <= 3 ? 12 : 0) << step;

    // Step 6 is outside the selection, so it alone changes and becomes the new selection.
    controller->dropPatternOnStep (6, 20);
    EXPECT_EQ (controller->getStepPatternIndex (6), 20);
    EXPECT_EQ (controller->getStepPatternIndex (2), 12);
    EXPECT_EQ (block.getSelectedSteps(), (std::vector<int> { 6 }));
    EXPECT_EQ (selectedFlags(), (std::vector<int> { 6 }));

    // Slot 32 and step 8 each lie one past the end, and both drops must be ignored.
    controller->dropPatternOnStep (6, 32);
    controller->dropPatternOnStep (8, 3);
    EXPECT_EQ (controller->getStepPatternIndex (6), 20);
}

TEST_F (SequencerControllerTest, PlayingHighlightFollowsTheCurrentStep)
{
    switchSequencer (true);
    setParameter (ParameterIds::stepTimeDivision, 0.0f);
    playHead.playing = true;
    const auto playingSteps = [&] {
        std::vector<int> steps;
        for (int i = 0; i < 8; ++i)
            if (controller->getBlock().getStep (i).isPlaying())
                steps.push_back (i);
        return steps;
    };

    for (const auto bar : { 5, 6 })
    {
        // Half a beat into the bar, at four beats a bar: bar 5 gives 20.5 beats, which is 10.25 s
        // at half a second per beat.
        playHead.ppq = bar * 4.0 + 0.5;
        playHead.seconds = playHead.ppq * 0.5;
        juce::AudioBuffer<float> buffer (2, 64);
        buffer.clear();
        processOneBlock (buffer);
        // The block just processed lets the processor see the new position; this call then carries
        // the step over to the buttons.
        controller->refreshPlayingStep();
        EXPECT_EQ (playingSteps(), std::vector<int> { bar }) << bar;
    }

    controller->setPlayingStepHighlight (false);
    EXPECT_TRUE (playingSteps().empty());
}
