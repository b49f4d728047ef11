#include "InterruptingPlayHead.h"
#include "ProcessorFixture.h"

#include "Presets/PresetFolders.h"
#include "Processor/Parameters.h"

#include <functional>

namespace
{
    // Half a beat per sequencer step at 120 BPM and 48 kHz: the eight steps
    // come round every 96000 samples.
    constexpr int stepSamples = 12000;
    constexpr int cycleSamples = 8 * stepSamples;
    constexpr float input = 0.5f;
}

// An edit, undo, redo or load that completes while a block runs is heard from
// then on, whether the sequencer is off or on.
class MidBlockEdits : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        ProcessorFixture::SetUp();
        makeNeutral();
        processor->setPlayHead (&interrupting);
        silent.steps.fill (0.0f);
    }

    void useSequencer (bool on)
    {
        for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
            setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (0));
        setParameter (ParameterIds::stepTimeDivision, 1.0f);
        setParameter (ParameterIds::stepSequencerEnabled, on ? 1.0f : 0.0f);
    }

    // Renders a block with the action run inside it, then a whole cycle of
    // steps and one more step; returns that last step's output.
    std::vector<float> lastStepAfter (std::function<void()> action)
    {
        renderConstant (input, 2048, 512);
        interrupting.interruptNextBlock (std::move (action));
        renderConstant (input, 512, 512);
        EXPECT_TRUE (interrupting.hasInterrupted());
        renderConstant (input, cycleSamples, 512);
        return renderConstant (input, stepSamples, 512);
    }

    static void expectLevel (const std::vector<float>& out, float level, const juce::String& what)
    {
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_FLOAT_EQ (out[i], level) << what << ", sample " << i;
    }

    InterruptingPlayHead interrupting { playHead };
    VolumePattern flat { 16, "Flat" };
    VolumePattern silent { 16, "Silent" };
};

TEST_F (MidBlockEdits, SaveUndoAndRedoAreHeard)
{
    for (const bool sequencerOn : { false, true })
    {
        const juce::String mode = sequencerOn ? "sequencer on" : "sequencer off";
        useSequencer (sequencerOn);

        expectLevel (lastStepAfter ([this] { processor->pushPatternEdit (0, flat, silent); }), 0.0f, mode + ", save");
        expectLevel (lastStepAfter ([this] { processor->undo(); }), input, mode + ", undo");
        expectLevel (lastStepAfter ([this] { processor->redo(); }), 0.0f, mode + ", redo");

        processor->storePattern (0, flat);
    }
}

TEST_F (MidBlockEdits, PresetLoadAndStateRestoreAreHeard)
{
    auto& presets = processor->getPresetManager();

    for (const bool sequencerOn : { false, true })
    {
        const juce::String mode = sequencerOn ? "sequencer on" : "sequencer off";
        useSequencer (sequencerOn);

        // A preset and a state that differ from the running one only in slot 0.
        processor->storePattern (0, silent);
        juce::MemoryBlock silentState;
        processor->getStateInformation (silentState);
        ASSERT_TRUE (presets.saveUserPreset (mode, processor->createStateTree()));
        PresetInfo silentPreset;
        for (const auto& info : presets.scanUserPresets())
            if (info.name == mode)
                silentPreset = info;

        processor->storePattern (0, flat);
        expectLevel (lastStepAfter ([&] { ASSERT_TRUE (processor->loadPreset (silentPreset)); }), 0.0f, mode + ", preset load");

        processor->storePattern (0, flat);
        expectLevel (lastStepAfter ([&] { processor->setStateInformation (silentState.getData(), (int) silentState.getSize()); }),
                     0.0f, mode + ", state restore");
    }
}
