/*
 * Drives a processor through its host-facing calls and checks unsaved pattern edits, step locks,
 * the shuffle interval and undo. Edits parked on one processor are written to a state block and
 * restored into a second one, whose output is compared sample by sample with the first. Blocks can
 * be turned into value trees and back, so that a test can remove or damage one part of a state
 * before restoring it.
 */
#include "ProcessorFixture.h"
#include "StateChangeCounter.h"

#include "Presets/PresetFile.h"
#include "Processor/Parameters.h"

namespace
{
    // Even steps are 1.0 and odd steps 0.1, so steps 0, 1, 2 hold 1.0, 0.1, 1.0. The wide gap
    // makes a missing edit plain in rendered audio.
    VolumePattern alternatingGate()
    {
        VolumePattern pattern (16, "Edit");
        for (int i = 0; i < pattern.length; ++i)
            pattern.steps.set (i, i % 2 == 0 ? 1.0f : 0.1f);
        return pattern;
    }

    juce::MemoryBlock stateOf (TrellumAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    juce::ValueTree treeOf (const juce::MemoryBlock& block)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
    }

    juce::MemoryBlock blockOf (const juce::ValueTree& tree)
    {
        juce::MemoryBlock block;
        if (auto xml = tree.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
        return block;
    }
}

class SequencerSettings : public ProcessorFixture
{
protected:
    // A second processor prepared like the fixture's, with its own transport at zero.
    struct Reloaded
    {
        TrellumAudioProcessor processor;
        FakePlayHead playHead;

        explicit Reloaded (const juce::MemoryBlock& state)
        {
            processor.setPlayHead (&playHead);
            processor.setRateAndBufferSizeDetails (sampleRate, maxBlock);
            processor.prepareToPlay (sampleRate, maxBlock);
            processor.setStateInformation (state.getData(), (int) state.getSize());
        }

        // Processing works in place, so the buffer is filled with ones before every block;
        // otherwise the last output would be fed back in. The play head moves on after each block.
        // Whole blocks are rendered and the surplus is cut: maxBlock + 1 samples take two blocks.
        // Only the left channel is returned.
        std::vector<float> renderOnes (int numSamples)
        {
            std::vector<float> output;
            juce::AudioBuffer<float> buffer (2, maxBlock);
            juce::MidiBuffer midi;
            while ((int) output.size() < numSamples)
            {
                buffer.setSize (2, maxBlock, false, false, true);
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 1.0f, maxBlock);
                processor.processBlock (buffer, midi);
                playHead.advance (maxBlock, sampleRate);
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + maxBlock);
            }
            output.resize ((size_t) numSamples);
            return output;
        }
    };

    static constexpr int oneBar = 188 * maxBlock; // a little over a bar at 120 BPM and 48 kHz

    // The pattern is given twice for slot 0, once to applyPatternEdit and once to setPendingEdit.
    // Neither stores it in the library, which is how the tests tell a parked edit from a saved
    // one.
    void parkEditOnActiveSlot()
    {
        makeNeutral();
        processor->applyPatternEdit (0, alternatingGate());
        processor->setPendingEdit (0, alternatingGate());
    }

    // Vectors of different length start from 1.0e9 instead of 0, so a short render cannot pass as
    // a close match. Equal lengths give the largest absolute gap, for example 0.9 for {1, 1}
    // against {1, 0.1}.
    static float maxDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float worst = a.size() == b.size() ? 0.0f : 1.0e9f;
        for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
            worst = std::max (worst, std::abs (a[i] - b[i]));
        return worst;
    }
};

TEST_F (SequencerSettings, ParkedEditSurvivesStateSaveAndLoadWithTheSameAudio)
{
    parkEditOnActiveSlot();
    const auto state = stateOf (*processor);
    const auto heard = renderConstant (1.0f, oneBar, maxBlock);

    Reloaded reloaded (state);
    EXPECT_TRUE (reloaded.processor.hasPendingEdit (0));
    EXPECT_TRUE (reloaded.processor.getPendingEdit (0).isEquivalentTo (alternatingGate()));
    EXPECT_FALSE (reloaded.processor.getPatternLibrary().getPattern (0).isEquivalentTo (alternatingGate()))
        << "the edit stays unsaved: the library keeps its pattern";
    EXPECT_LT (maxDifference (reloaded.renderOnes (oneBar), heard), 1.0e-6f);

    // Without the edit the same state sounds different, so the comparison above means something.
    auto withoutEdit = treeOf (state);
    withoutEdit.removeChild (withoutEdit.getChildWithName (StateKeys::pendingPatternEdits), nullptr);
    Reloaded plain (blockOf (withoutEdit));
    EXPECT_FALSE (plain.processor.hasPendingEdit (0));
    EXPECT_GT (maxDifference (plain.renderOnes (oneBar), heard), 0.5f);
}

TEST_F (SequencerSettings, StateCarriesPendingEditsOnlyWhenThereAreSome)
{
    EXPECT_FALSE (treeOf (stateOf (*processor)).getChildWithName (StateKeys::pendingPatternEdits).isValid());

    processor->setPendingEdit (7, alternatingGate());
    processor->setPendingEdit (31, VolumePattern (32, "Long"));
    const auto node = treeOf (stateOf (*processor)).getChildWithName (StateKeys::pendingPatternEdits);
    // Only slots with an edit get an entry, in slot order. Two entries for 32 slots mean that each
    // has to name its slot in the index property, since its position does not.
    ASSERT_EQ (node.getNumChildren(), 2);
    EXPECT_EQ ((int) node.getChild (0).getProperty (PatternNodeKeys::index), 7);
    EXPECT_EQ ((int) node.getChild (1).getProperty (PatternNodeKeys::index), 31);

    // The state tree that presets are made from never holds them, and a preset
    // writer handed a full state drops them.
    EXPECT_FALSE (processor->createStateTree().getChildWithName (StateKeys::pendingPatternEdits).isValid());
    const auto preset = preparePresetTree (treeOf (stateOf (*processor)), "Mine", "User", "user");
    EXPECT_FALSE (preset.getChildWithName (StateKeys::pendingPatternEdits).isValid());
}

TEST_F (SequencerSettings, BadPendingEditEntriesAreSkipped)
{
    auto tree = processor->createStateTree();
    juce::ValueTree node (StateKeys::pendingPatternEdits);
    auto good = alternatingGate().toValueTree();
    good.setProperty (PatternNodeKeys::index, 3, nullptr);
    auto outOfRange = alternatingGate().toValueTree();
    // Slots run from 0 to 31, so 32 is the first index out of range.
    outOfRange.setProperty (PatternNodeKeys::index, 32, nullptr);
    juce::ValueTree wrongType ("Other");
    wrongType.setProperty (PatternNodeKeys::index, 4, nullptr);
    juce::ValueTree noSteps (PatternNodeKeys::patternType);
    noSteps.setProperty (PatternNodeKeys::index, 5, nullptr);
    for (auto child : { good, outOfRange, wrongType, noSteps })
        node.appendChild (child, nullptr);
    tree.appendChild (node, nullptr);

    const auto block = blockOf (tree);
    processor->setStateInformation (block.getData(), (int) block.getSize());
    // Every slot is checked, so an entry that landed in the wrong place, say 32 wrapped to 0,
    // would be seen too.
    for (int slot = 0; slot < 32; ++slot)
        EXPECT_EQ (processor->hasPendingEdit (slot), slot == 3) << slot;
}

TEST_F (SequencerSettings, PresetLoadClearsRestoredPendingEdits)
{
    parkEditOnActiveSlot();
    Reloaded reloaded (stateOf (*processor));
    ASSERT_TRUE (reloaded.processor.hasPendingEdit (0));

    PresetInfo info;
    info.source = PresetSource::factory;
    info.index = 0;
    ASSERT_TRUE (reloaded.processor.loadPreset (info));
    EXPECT_FALSE (reloaded.processor.hasPendingEdit (0));
}

TEST_F (SequencerSettings, LocksAndIntervalTellTheHostOnlyWhenTheyChange)
{
    StateChangeCounter counter;
    processor->addListener (&counter);

    struct Case { const char* what; std::function<void()> change; int expected; };
    // The rows run in order on one processor, and each count depends on what the rows before it
    // left. Steps 0 to 7 can be locked, so 8 is ignored; 0x81 locks steps 0 and 7. The last row
    // starts at interval 4: setting 4 is no change, 0 is clamped to 1 and notifies once, and
    // setting 1 then changes nothing.
    const Case cases[] = {
        { "lock a step", [&] { processor->setLockedStep (2, true); }, 1 },
        { "lock it again", [&] { processor->setLockedStep (2, true); }, 0 },
        { "unlock it", [&] { processor->setLockedStep (2, false); }, 1 },
        { "a step out of range", [&] { processor->setLockedStep (8, true); }, 0 },
        { "a new mask", [&] { processor->setLockedStepMask (0x81); }, 1 },
        { "clear the locks", [&] { processor->clearLockedSteps(); }, 1 },
        { "clear them again", [&] { processor->clearLockedSteps(); }, 0 },
        { "a new interval", [&] { processor->setShuffleBars (4); }, 1 },
        { "the same interval", [&] { processor->setShuffleBars (4); }, 0 },
        { "an interval clamped to the same", [&] { processor->setShuffleBars (4); processor->setShuffleBars (0); processor->setShuffleBars (1); }, 1 },
    };
    for (const auto& c : cases)
    {
        counter.nonParameterChanges = 0;
        c.change();
        EXPECT_EQ (counter.nonParameterChanges, c.expected) << c.what;
    }

    // The counter is a local and the processor outlives this test body, so the listener has to go
    // before the counter does.
    processor->removeListener (&counter);
}

TEST_F (SequencerSettings, SettingsChangeIsUndoneAndRedoneWithItsTransaction)
{
    // Set before the transaction begins, so these are the values undo has to bring back. 0x29
    // locks steps 0, 3 and 5.
    processor->setShuffleBars (5);
    processor->setLockedStepMask (0x29);
    processor->beginUndoTransaction ("Reset Steps");
    setParameter (ParameterIds::stepPattern[3], 0.0f);
    processor->performSequencerSettingsChange (2, 0);
    EXPECT_EQ (processor->getShuffleBars(), 2);
    EXPECT_EQ (processor->getLockedStepMask(), 0);

    // Copying the state makes the framework flush waiting parameter values into its tree, which is
    // when the parameter change reaches the undo history. Without this, the undo below could run
    // before the change was recorded.
    processor->getParameterState().copyState();
    processor->undo();
    EXPECT_EQ (processor->getShuffleBars(), 5);
    EXPECT_EQ (processor->getLockedStepMask(), 0x29);

    processor->redo();
    EXPECT_EQ (processor->getShuffleBars(), 2);
    EXPECT_EQ (processor->getLockedStepMask(), 0);
}
