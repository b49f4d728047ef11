// State restored on a host thread other than the message thread.

#include "GuiTestSupport.h"
#include "TemporaryDataRoot.h"

#include "Processor/TrellumAudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    juce::MemoryBlock blobOf (TrellumAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }
}

TEST (ProcessorStateStress, ARestoreOffTheMessageThreadLeavesTheSlotBankToThePoll)
{
    const juce::ScopedJuceInitialiser_GUI messageLoop;
    TemporaryDataRoot data;

    TrellumAudioProcessor source;
    auto pattern = source.getPatternLibrary().getPattern (9);
    for (int i = 0; i < pattern.length; ++i)
        pattern.steps.set (i, i % 3 == 0 ? 0.0f : 1.0f);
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
