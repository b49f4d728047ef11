// Host automation reaches the editor's parameter listener on the audio thread,
// and that listener marks the browser's current preset as edited. The audio
// thread renders and automates while the message thread compares states,
// paints the browser and runs its posted updates. Run under ThreadSanitizer in
// CI: the mark may only touch its flag off the message thread; the repaint and
// the label hook follow on the message thread.

#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "Shared/ParameterIds.h"
#include "UI/Browser/PresetBrowser.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    constexpr auto runTime = std::chrono::milliseconds (1500);

    // Stands in for the editor's processor listener: a flag write, whatever the thread.
    struct EditedMarker : juce::AudioProcessorValueTreeState::Listener
    {
        explicit EditedMarker (PresetBrowser& b) : browser (b) {}
        void parameterChanged (const juce::String&, float) override { browser.markCurrentPresetEdited(); }
        PresetBrowser& browser;
    };
}

class PresetBrowserAutomation : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        juce::MessageManager::getInstance();
        ProcessorFixture::SetUp();
    }
};

TEST_F (PresetBrowserAutomation, AudioThreadMarksWhileTheBrowserIsOpen)
{
    juce::Component editor;
    editor.setSize (960, 540);
    PresetBrowser browser (*processor);
    browser.setBounds (216, 16, 728, 360);
    editor.addAndMakeVisible (browser);
    ASSERT_TRUE (browser.hasCurrentPreset.load());

    std::atomic<int> hookCalls { 0 }, hookCallsOffMessageThread { 0 };
    browser.onPresetStateChanged = [&]
    {
        ++hookCalls;
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++hookCallsOffMessageThread;
    };

    auto& state = processor->getParameterState();
    EditedMarker marker (browser);
    // Ducking is not part of a preset, so each exact comparison clears the mark
    // again and the next automated value sets it anew.
    state.addParameterListener (ParameterIds::sidechainAmount, &marker);
    state.addParameterListener (ParameterIds::globalVolume, &marker);
    auto* amount = state.getParameter (ParameterIds::sidechainAmount);
    auto* mix = state.getParameter (ParameterIds::globalVolume);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, maxBlock);
        juce::Random random (7);
        while (! stop.load())
        {
            amount->setValueNotifyingHost (random.nextFloat());
            buffer.clear();
            processOneBlock (buffer);
            ++blocks;
        }
    });

    int comparisons = 0;
    const auto end = std::chrono::steady_clock::now() + runTime;
    while (std::chrono::steady_clock::now() < end)
    {
        GuiTest::pumpFor (5);
        browser.refreshFromProcessorState();
        ++comparisons;
        if (comparisons % 8 == 0)
            GuiTest::snapshot (editor);
    }

    // A preset parameter automated last: the mark survives the exact comparison.
    mix->setValueNotifyingHost (0.25f);
    stop.store (true);
    audio.join();

    GuiTest::pumpFor (20);
    EXPECT_GT (blocks.load(), 10);
    EXPECT_GT (hookCalls.load(), 0);
    EXPECT_EQ (hookCallsOffMessageThread.load(), 0);

    browser.refreshFromProcessorState();
    EXPECT_TRUE (browser.currentPresetEdited.load());

    state.removeParameterListener (ParameterIds::sidechainAmount, &marker);
    state.removeParameterListener (ParameterIds::globalVolume, &marker);
}

TEST_F (PresetBrowserAutomation, MarkFromAnotherThreadReachesTheLabelAsynchronously)
{
    PresetBrowser browser (*processor);
    ASSERT_TRUE (browser.hasCurrentPreset.load());
    ASSERT_FALSE (browser.currentPresetEdited.load());

    int hookCalls = 0;
    browser.onPresetStateChanged = [&] { ++hookCalls; };

    std::thread other ([&] { browser.markCurrentPresetEdited(); browser.markCurrentPresetEdited(); });
    other.join();

    EXPECT_TRUE (browser.currentPresetEdited.load());
    EXPECT_EQ (hookCalls, 0);
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return hookCalls == 1; }));
    GuiTest::pumpFor (20);
    EXPECT_EQ (hookCalls, 1);

    // On the message thread the mark fires no hook: its caller refreshes the label.
    browser.refreshFromProcessorState();
    EXPECT_FALSE (browser.currentPresetEdited.load());
    hookCalls = 0;
    browser.markCurrentPresetEdited();
    GuiTest::pumpFor (20);
    EXPECT_TRUE (browser.currentPresetEdited.load());
    EXPECT_EQ (hookCalls, 0);
}
