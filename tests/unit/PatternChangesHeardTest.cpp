// Patterns that change on the message thread are what the audio thread plays
// next: a restored state, and a saved edit with its undo and redo. Checked in
// the rendered audio, with the sequencer off (the active pattern) and on (every
// step on the changed slot, a beat per step).

#include "ProcessorFixture.h"

#include "Processor/Parameters.h"

namespace
{
    constexpr int slot = 3;
    constexpr int ramp = 48;       // 1 ms at 48 kHz
    constexpr int stepLength = 24000; // a beat at 120 BPM
    constexpr float input = 0.5f;

    VolumePattern evenGate (float level)
    {
        VolumePattern pattern (16, "Even");
        pattern.steps.fill (level);
        return pattern;
    }
}

class PatternChangesHeard : public ProcessorFixture
{
protected:
    void startPlaying (bool sequencer)
    {
        TearDown();
        SetUp();
        makeNeutral();
        setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot (slot));
        for (int step = 0; step < 8; ++step)
            setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (slot));
        setParameter (ParameterIds::stepTimeDivision, 2.0f / 3.0f);
        setParameter (ParameterIds::stepSequencerEnabled, sequencer ? 1.0f : 0.0f);
        setSlotPattern (slot, evenGate (1.0f));
        renderConstant (input, stepLength / 2, 512);
    }

    // Renders two steps and checks that the slot sounds at `gate` by their end;
    // with the sequencer off from the end of the first ramp on. A step that
    // sounds when its slot changes keeps its pattern to its end, so with the
    // sequencer on the change is certain to be heard only in the next step.
    void expectHeard (float gate, bool sequencer, const char* when)
    {
        const auto out = renderConstant (input, 2 * stepLength, 512);
        const size_t from = sequencer ? (size_t) (3 * stepLength / 2) : ramp + 1;
        for (size_t i = from; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], input * gate) << when << ", sample " << i;
    }
};

TEST_F (PatternChangesHeard, ARestoredStateIsHeardWhenItsPatternsDifferFromTheRunningOnes)
{
    for (const bool sequencer : { false, true })
    {
        SCOPED_TRACE (sequencer ? "sequencer on" : "sequencer off");
        startPlaying (sequencer);

        setSlotPattern (slot, evenGate (0.25f));
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);

        setSlotPattern (slot, evenGate (1.0f));
        expectHeard (1.0f, sequencer, "running");

        processor->setStateInformation (saved.getData(), (int) saved.getSize());
        expectHeard (0.25f, sequencer, "restored");
    }
}

TEST_F (PatternChangesHeard, ASavedEditItsUndoAndItsRedoAreHeard)
{
    for (const bool sequencer : { false, true })
    {
        SCOPED_TRACE (sequencer ? "sequencer on" : "sequencer off");
        startPlaying (sequencer);
        expectHeard (1.0f, sequencer, "before the edit");

        const auto before = processor->getPatternLibrary().getPattern (slot);
        processor->pushPatternEdit (slot, before, evenGate (0.25f));
        expectHeard (0.25f, sequencer, "saved");

        ASSERT_TRUE (processor->canUndo());
        processor->undo();
        expectHeard (1.0f, sequencer, "undone");

        ASSERT_TRUE (processor->canRedo());
        processor->redo();
        expectHeard (0.25f, sequencer, "redone");
    }
}
