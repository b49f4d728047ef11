// The counters watch one thread only, and the audio thread neither allocates
// nor waits while the message thread loads, restores and edits.

#include "RealtimeScenarioFixture.h"

#include <atomic>
#include <mutex>
#include <thread>

TEST (LockCounterSelfTest, CountsOnlyTheArmedThreadAndOnlyWhileArmed)
{
    // Locked once before arming, a wait that must not appear in the count below.
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();

    LockCounter::arm();
    std::thread other ([&] { for (int i = 0; i < 100; ++i) { const std::lock_guard<std::mutex> lock (mutex); } });
    // Joining before disarm ensures that all 100 locks of the other thread fall inside the armed
    // period.
    other.join();
    EXPECT_EQ (LockCounter::disarm(), 0u);

    {
        // Taken between disarm and the next arm, so the following count must still be zero.
        const std::lock_guard<std::mutex> lock (mutex);
    }
    LockCounter::arm();
    EXPECT_EQ (LockCounter::disarm(), 0u);

    // Nobody contends for the mutex, yet each lock counts: the counter records calls that could
    // block, not time spent blocked.
    EXPECT_EQ (countWaits ([&] { for (int i = 0; i < 3; ++i) { const std::lock_guard<std::mutex> lock (mutex); } }), 3u);
}

//==============================================================================
class RealtimeSafetyStress : public RealtimeScenarioFixture
{
};

TEST_F (RealtimeSafetyStress, LoadsRestoresAndEditsOnTheMessageThreadLeaveTheAudioThreadFree)
{
    // State blobs of different scenarios, captured before the audio thread starts.
    std::vector<juce::MemoryBlock> blobs;
    for (auto s : { Scenario::everything, Scenario::liveRandom, Scenario::neutral, Scenario::grainFull })
    {
        applyScenario (s);
        blobs.emplace_back();
        processor->getStateInformation (blobs.back());
    }
    const auto presets = factoryPresets();
    ASSERT_FALSE (presets.empty());
    applyScenario (Scenario::liveRandom);
    setParameter (ParameterIds::sidechainEnabled, 1.0f);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> allocations { 0 }, waits { 0 };

    std::thread audio ([&]
    {
        // Allocated at the largest block size, 512, so the smaller sizes below fit in the same
        // memory.
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        static constexpr int sizes[] = { 256, 64, 512, 100 };
        juce::int64 position = 0;
        for (int b = 0; ! stop.load (std::memory_order_acquire); ++b)
        {
            const auto n = sizes[(size_t) b % std::size (sizes)];
            // The last argument avoids reallocation: the buffer shrinks and grows within its first
            // allocation.
            block.setSize (2, n, false, false, true);
            Signals::fillSine (block, 330.0, sampleRate, position);
            const auto counts = processArmed (*processor, block, midi);
            // Moves on by the block just rendered, so the next callback sees a continuous
            // transport.
            playHead.advance (n, sampleRate);
            position += n;
            allocations.fetch_add (counts.allocations);
            waits.fetch_add (counts.waits);
            // Published last, with release, so a thread that sees the new block count also sees
            // that block's allocation and wait totals.
            blocks.fetch_add (1, std::memory_order_release);
        }
    });

    // Each message-thread step waits for a few callbacks so that the two overlap.
    auto letAudioRun = [&]
    {
        // A callback may already be under way when the count is read, so three more completions
        // guarantee at least two that began after the message-thread step.
        const auto target = blocks.load (std::memory_order_acquire) + 3;
        while (blocks.load (std::memory_order_acquire) < target)
            std::this_thread::yield();
    };

    juce::MemoryBlock scratch;
    for (size_t i = 0; i < presets.size(); ++i)
    {
        ASSERT_TRUE (processor->loadPreset (presets[i]));
        processor->pollLiveRandom();
        letAudioRun();
        // Cycles through the four captured blobs, so each restore replaces the preset just loaded
        // with a different kind of state.
        const auto& blob = blobs[i % blobs.size()];
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        processor->pollLiveRandom();
        letAudioRun();
        processor->getStateInformation (scratch);
        // The edit and the store below hit different patterns: for i = 6 the edit goes to 6 and
        // the store to (6 + 3) % 8 = 1.
        processor->applyPatternEdit ((int) i % 8, lanePattern (Scenario::liveRandom, (int) i));
        letAudioRun();
        processor->storePattern ((int) (i + 3) % 8, lanePattern (Scenario::everything, (int) i));
        // Bypass is on for i = 0, 3, 6 and so on, so the callbacks cross both directions of the
        // switch.
        setParameter (ParameterIds::globalBypass, (i % 3) == 0 ? 1.0f : 0.0f);
        setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot ((int) i % 32));
        processor->pollLiveRandom();
        letAudioRun();
    }

    stop.store (true, std::memory_order_release);
    // After the join the counters are final, so the checks below need no further ordering.
    audio.join();

    // Each pass calls letAudioRun four times for at least three blocks each, hence 12 per preset.
    // This proves that audio really ran alongside the edits.
    EXPECT_GE (blocks.load(), (int) presets.size() * 12);
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (waits.load(), 0u);
}
