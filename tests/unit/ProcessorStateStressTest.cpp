// State restored on a host thread other than the message thread.

#include "GuiTestSupport.h"
#include "TemporaryDataRoot.h"

#include "Processor/TrellumAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    juce::MemoryBlock blobOf (TrellumAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    // A slot's library pattern with every period-th step at `low`, the others at 1.
    VolumePattern withLowSteps (TrellumAudioProcessor& processor, int slot, int period, float low)
    {
        auto pattern = processor.getPatternLibrary().getPattern (slot);
        for (int i = 0; i < pattern.length; ++i)
            pattern.steps.set (i, i % period == 0 ? low : 1.0f);
        return pattern;
    }

    class ProcessorStateStress : public ::testing::Test
    {
    protected:
        const juce::ScopedJuceInitialiser_GUI messageLoop;
        TemporaryDataRoot data;
    };
}

TEST_F (ProcessorStateStress, ARestoreOffTheMessageThreadLeavesTheSlotBankToThePoll)
{
    TrellumAudioProcessor source;
    const auto pattern = withLowSteps (source, 9, 3, 0.0f);
    source.storePattern (9, pattern);
    const auto blob = blobOf (source);

    TrellumAudioProcessor restored;
    std::thread host ([&] { restored.setStateInformation (blob.getData(), (int) blob.getSize()); });
    host.join();

    EXPECT_TRUE (restored.getPatternLibrary().getPattern (9).isEquivalentTo (pattern));
    EXPECT_FALSE (restored.getSlotBank().getLivePattern (9).isEquivalentTo (pattern));

    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return restored.getSlotBank().getLivePattern (9).isEquivalentTo (pattern); }));
    EXPECT_EQ (blobOf (restored), blob);
}

// A host saving its state on its own thread while the editor keeps changing an
// unsaved edit: every saved state is whole, and nothing is freed twice.
TEST_F (ProcessorStateStress, StatesSavedWhileAnEditChangesStayWhole)
{
    constexpr int saves = 60;

    TrellumAudioProcessor processor;
    const auto edit = withLowSteps (processor, 4, 2, 0.25f);

    std::atomic<bool> done { false };
    int damaged = 0;
    std::thread host ([&]
    {
        for (int save = 0; save < saves; ++save)
        {
            const auto blob = blobOf (processor);
            damaged += juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()) != nullptr ? 0 : 1;
        }
        done.store (true, std::memory_order_release);
    });

    for (int round = 0; ! done.load (std::memory_order_acquire); ++round)
    {
        processor.setPendingEdit (4, edit);
        processor.clearPendingEdit (round % 2 == 0 ? 4 : 5);
        EXPECT_TRUE (processor.getPendingEdit (4).isEquivalentTo (edit) || ! processor.hasPendingEdit (4));
    }
    host.join();

    EXPECT_EQ (damaged, 0);
}

// Instances of one process share what they wrote of their pattern libraries.
// Hosts saving several instances on their own threads, while one instance's
// patterns change, each get their own instance's library, whole.
TEST_F (ProcessorStateStress, InstancesSavedOnTheirOwnThreadsEachKeepTheirOwnLibrary)
{
    constexpr int saves = 40;

    TrellumAudioProcessor plain, other, edited;
    const auto expectedPlain = blobOf (plain);
    const auto expectedOther = blobOf (other);

    std::atomic<int> wrong { 0 };
    const auto saveRepeatedly = [&] (TrellumAudioProcessor& processor, const juce::MemoryBlock& expected)
    {
        for (int save = 0; save < saves; ++save)
            wrong += blobOf (processor) == expected ? 0 : 1;
    };

    std::thread first ([&] { saveRepeatedly (plain, expectedPlain); });
    std::thread second ([&] { saveRepeatedly (other, expectedOther); });
    std::thread third ([&]
    {
        for (int save = 0; save < saves; ++save)
        {
            const auto blob = blobOf (edited);
            auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            wrong += xml != nullptr && xml->getChildByName ("PatternLibrary") != nullptr ? 0 : 1;
        }
    });

    for (int round = 0; round < saves; ++round)
        edited.storePattern (round % 8, withLowSteps (edited, round % 8, 2 + round % 3, 0.125f));

    first.join();
    second.join();
    third.join();
    EXPECT_EQ (wrong.load(), 0);

    const auto editedBlob = blobOf (edited);
    TrellumAudioProcessor restored;
    restored.setStateInformation (editedBlob.getData(), (int) editedBlob.getSize());
    for (int slot = 0; slot < 8; ++slot)
        EXPECT_TRUE (restored.getPatternLibrary().getPattern (slot).isEquivalentTo (edited.getPatternLibrary().getPattern (slot))) << slot;
}

// A host restoring its state on its own thread while the user edits patterns:
// only the message thread touches the undo history, and once a restore's
// clearing rounds are over nothing from before it can be undone.
TEST_F (ProcessorStateStress, ARestoreOffTheMessageThreadClearsTheUndoHistoryOnTheMessageThread)
{
    constexpr int restores = 20;

    TrellumAudioProcessor processor;
    const auto blob = blobOf (processor);
    const auto before = processor.getPatternLibrary().getPattern (2);
    auto after = before;

    std::atomic<bool> done { false };
    std::thread host ([&]
    {
        for (int restore = 0; restore < restores; ++restore)
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
        done.store (true, std::memory_order_release);
    });

    for (int round = 0; ! done.load (std::memory_order_acquire); ++round)
    {
        after.steps.set (0, round % 2 == 0 ? 0.5f : 1.0f);
        processor.pushPatternEdit (2, before, after);
        GuiTest::pumpFor (1);
    }
    host.join();

    // An edit after the last restore is the user's to undo; one more restore
    // with none after it leaves nothing.
    processor.pushPatternEdit (2, before, after);
    ASSERT_TRUE (processor.canUndo());
    std::thread ([&] { processor.setStateInformation (blob.getData(), (int) blob.getSize()); }).join();
    EXPECT_FALSE (processor.canUndo());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return ! processor.isUndoSuspended(); }));
    EXPECT_FALSE (processor.canUndo());
}
