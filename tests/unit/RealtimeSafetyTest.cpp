#include "AllocationCounter.h"
#include "LockCounter.h"
#include "ProcessorFixture.h"
#include "Signals.h"

#include "Processor/Parameters.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <semaphore.h>
#include <shared_mutex>
#include <thread>

namespace
{
    struct Counts
    {
        std::size_t allocations = 0;
        std::size_t waits = 0;
    };

    // One audio callback with both counters armed on the calling thread only.
    Counts processArmed (TrellumAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
    {
        AllocationCounter::arm();
        LockCounter::arm();
        processor.processBlock (buffer, midi);
        Counts counts;
        counts.waits = LockCounter::disarm();
        counts.allocations = AllocationCounter::disarm();
        return counts;
    }

    std::size_t countWaits (const std::function<void()>& action)
    {
        LockCounter::arm();
        action();
        return LockCounter::disarm();
    }
}

//==============================================================================
TEST (LockCounterSelfTest, BlockingCallsOnTheArmedThreadAreCountedTryLocksAreNot)
{
    juce::CriticalSection section;
    std::mutex mutex;
    std::shared_mutex shared;
    std::condition_variable condition;
    juce::WaitableEvent event;
    sem_t semaphore;
    ASSERT_EQ (sem_init (&semaphore, 0, 1), 0);

    struct Case { const char* name; std::function<void()> action; bool counted; };
    const Case cases[] = {
        { "juce::CriticalSection::enter", [&] { const juce::ScopedLock lock (section); }, true },
        { "std::mutex::lock", [&] { const std::lock_guard<std::mutex> lock (mutex); }, true },
        { "std::shared_mutex::lock_shared", [&] { const std::shared_lock<std::shared_mutex> lock (shared); }, true },
        { "std::shared_mutex::lock", [&] { const std::unique_lock<std::shared_mutex> lock (shared); }, true },
        { "std::condition_variable::wait_for", [&] { std::unique_lock<std::mutex> lock (mutex); condition.wait_for (lock, std::chrono::microseconds (50)); }, true },
        { "juce::WaitableEvent::wait", [&] { event.wait (1); }, true },
        { "sem_wait", [&] { sem_wait (&semaphore); }, true },
        { "yield", [] { std::this_thread::yield(); }, true },
        { "juce::CriticalSection::tryEnter", [&] { if (section.tryEnter()) section.exit(); }, false },
        { "std::mutex::try_lock", [&] { if (mutex.try_lock()) mutex.unlock(); }, false },
        { "juce::SpinLock::tryEnter", [] { juce::SpinLock spin; if (spin.tryEnter()) spin.exit(); }, false },
        { "atomics", [] { std::atomic<int> a { 0 }; a.exchange (1); a.fetch_add (2); }, false },
    };

    for (const auto& c : cases)
    {
        const auto waits = countWaits (c.action);
        if (c.counted)
            EXPECT_GE (waits, 1u) << c.name;
        else
            EXPECT_EQ (waits, 0u) << c.name;
    }
    sem_destroy (&semaphore);
}

TEST (LockCounterSelfTest, CountsOnlyTheArmedThreadAndOnlyWhileArmed)
{
    std::mutex mutex;
    mutex.lock();
    mutex.unlock();

    LockCounter::arm();
    std::thread other ([&] { for (int i = 0; i < 100; ++i) { const std::lock_guard<std::mutex> lock (mutex); } });
    other.join();
    EXPECT_EQ (LockCounter::disarm(), 0u);

    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    LockCounter::arm();
    EXPECT_EQ (LockCounter::disarm(), 0u);

    EXPECT_EQ (countWaits ([&] { for (int i = 0; i < 3; ++i) { const std::lock_guard<std::mutex> lock (mutex); } }), 3u);
}

//==============================================================================
class RealtimeSafety : public ProcessorFixture
{
protected:
    enum class Scenario { neutral, factorySequencer, pitchUp, timeFull, grainFull, everything, liveRandom };
    static constexpr Scenario allScenarios[] = { Scenario::neutral,   Scenario::factorySequencer, Scenario::pitchUp,
                                                 Scenario::timeFull,  Scenario::grainFull,        Scenario::everything,
                                                 Scenario::liveRandom };

    static const char* nameOf (Scenario s)
    {
        switch (s)
        {
            case Scenario::neutral: return "neutral";
            case Scenario::factorySequencer: return "factory preset with sequencer";
            case Scenario::pitchUp: return "pitch +7";
            case Scenario::timeFull: return "time 1.0";
            case Scenario::grainFull: return "grain 1";
            case Scenario::everything: return "everything on";
            case Scenario::liveRandom: return "live random every bar with shuffle";
        }
        return "";
    }

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        buffer.setSize (2, 4096);
    }

    std::vector<PresetInfo> factoryPresets()
    {
        std::vector<PresetInfo> presets;
        for (const auto& info : processor->getPresetManager().getAllPresets())
            if (info.source == PresetSource::factory)
                presets.push_back (info);
        return presets;
    }

    PresetInfo factoryPresetWithSequencer()
    {
        for (const auto& info : factoryPresets())
            if (info.tags.sequencer)
                return info;
        return {};
    }

    static VolumePattern lanePattern (Scenario s, int variant)
    {
        VolumePattern pattern (16, "Scenario");
        for (int i = 0; i < 16; ++i)
        {
            if (s == Scenario::everything || s == Scenario::liveRandom)
            {
                pattern.steps.set (i, (float) ((i + variant) % 3) * 0.5f);
                pattern.widthSteps.set (i, (float) (i % 4) * 0.5f);
                pattern.panSteps.set (i, (i % 2) ? 0.7f : -0.7f);
            }
            if (s == Scenario::pitchUp || s == Scenario::everything)
                pattern.pitchSteps.set (i, 7.0f);
            if (s == Scenario::timeFull || s == Scenario::everything)
                pattern.timeSteps.set (i, 1.0f);
            if (s == Scenario::grainFull || s == Scenario::everything)
                pattern.grainSteps.set (i, 1.0f);
        }
        if (s == Scenario::liveRandom)
        {
            pattern.liveRandom.enabled.fill (true);
            pattern.liveRandom.intervalBars = 1;
            pattern.liveRandom.seed = (uint32_t) (17 + variant);
        }
        return pattern;
    }

    // The message thread's side of a scenario change, done between two blocks.
    void applyScenario (Scenario s)
    {
        playHead.bpm = 120.0;
        playHead.numerator = 4;
        playHead.denominator = 4;
        playHead.playing = true;
        setParameter (ParameterIds::sequencerLiveEnabled, 0.0f);
        setParameter (ParameterIds::limiterEnabled, 1.0f);
        setParameter (ParameterIds::sidechainEnabled, 0.0f);
        setParameter (ParameterIds::globalBypass, 0.0f);

        if (s == Scenario::factorySequencer)
        {
            const auto info = factoryPresetWithSequencer();
            ASSERT_TRUE (info.id.isNotEmpty());
            ASSERT_TRUE (processor->loadPreset (info));
            setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
            return;
        }

        setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
        setParameter (ParameterIds::activePattern, 0.0f);
        for (int slot = 0; slot < 8; ++slot)
            processor->storePattern (slot, lanePattern (s, slot));

        if (s == Scenario::everything || s == Scenario::liveRandom)
        {
            for (int step = 0; step < 8; ++step)
                setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step));
            setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
            setParameter (ParameterIds::stepTimeDivision, 1.0f);
            setParameter (ParameterIds::swing, 0.65f);
        }
        if (s == Scenario::everything)
        {
            setParameter (ParameterIds::sidechainEnabled, 1.0f);
            setParameter (ParameterIds::globalBypass, 1.0f);
        }
        if (s == Scenario::liveRandom)
        {
            // One beat to the bar at 600 BPM: a new bar about every ten blocks.
            playHead.bpm = 600.0;
            playHead.numerator = 1;
            setParameter (ParameterIds::sequencerLiveEnabled, 1.0f);
            processor->setShuffleBars (1);
        }
    }

    // Renders blocks of varied sizes with the counters armed in each callback;
    // records the first block that allocated or waited.
    void renderScenario (Scenario s, int blocks, const char* context)
    {
        static constexpr int sizes[] = { 128, 512, 64, 37, 256, 1, 500, 1024 };
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            const auto n = sizes[(size_t) (b + rendered) % std::size (sizes)];
            buffer.setSize (2, n, false, false, true);
            Signals::fillSine (buffer, 220.0, sampleRate, renderedSamples);
            const auto counts = processArmed (*processor, buffer, midi);
            playHead.advance (n, sampleRate);
            renderedSamples += n;
            ++rendered;

            totalAllocations += counts.allocations;
            totalWaits += counts.waits;
            if ((counts.allocations != 0 || counts.waits != 0) && firstFailure.isEmpty())
                firstFailure << context << ", " << nameOf (s) << ", block " << b << " of " << n << ": "
                             << (int) counts.allocations << " allocations, " << (int) counts.waits << " waits";

            if (s == Scenario::liveRandom)
                processor->pollLiveRandom();
            if (s == Scenario::everything && b == blocks / 2)
                setParameter (ParameterIds::globalBypass, 0.0f); // fade back in
        }
    }

    juce::AudioBuffer<float> buffer;
    juce::int64 renderedSamples = 0;
    int rendered = 0;
    std::size_t totalAllocations = 0;
    std::size_t totalWaits = 0;
    juce::String firstFailure;
};

TEST_F (RealtimeSafety, EveryScenarioAndEveryTransitionNeitherAllocatesNorWaits)
{
    for (auto from : allScenarios)
        for (auto to : allScenarios)
        {
            if (from == to)
                continue;
            const auto context = juce::String (nameOf (from)) + " -> " + nameOf (to);
            applyScenario (from);
            renderScenario (from, 24, context.toRawUTF8());
            applyScenario (to);
            renderScenario (to, 24, context.toRawUTF8());
        }

    EXPECT_EQ (totalAllocations, 0u) << firstFailure;
    EXPECT_EQ (totalWaits, 0u) << firstFailure;
}

TEST_F (RealtimeSafety, TheHeavyScenariosReallyEngageTheirPaths)
{
    // Guards the test above against scenarios that silently do nothing.
    applyScenario (Scenario::pitchUp);
    renderScenario (Scenario::pitchUp, 40, "pitch");
    EXPECT_GT (processor->getBypassLatencySamples(), 0);

    applyScenario (Scenario::liveRandom);
    const auto changes = processor->getLiveChangeCount();
    renderScenario (Scenario::liveRandom, 200, "live");
    EXPECT_GE (processor->getLiveChangeCount() - changes, 10);
    EXPECT_TRUE (processor->getSlotBank().isLiveRandomActive (0));

    EXPECT_EQ (totalAllocations, 0u) << firstFailure;
    EXPECT_EQ (totalWaits, 0u) << firstFailure;
}

TEST_F (RealtimeSafety, LoadsRestoresAndEditsOnTheMessageThreadLeaveTheAudioThreadFree)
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
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        static constexpr int sizes[] = { 256, 64, 512, 100 };
        juce::int64 position = 0;
        for (int b = 0; ! stop.load (std::memory_order_acquire); ++b)
        {
            const auto n = sizes[(size_t) b % std::size (sizes)];
            block.setSize (2, n, false, false, true);
            Signals::fillSine (block, 330.0, sampleRate, position);
            const auto counts = processArmed (*processor, block, midi);
            playHead.advance (n, sampleRate);
            position += n;
            allocations.fetch_add (counts.allocations);
            waits.fetch_add (counts.waits);
            blocks.fetch_add (1, std::memory_order_release);
        }
    });

    // Each message-thread step waits for a few callbacks so that the two overlap.
    auto letAudioRun = [&]
    {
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
        const auto& blob = blobs[i % blobs.size()];
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        processor->pollLiveRandom();
        letAudioRun();
        processor->getStateInformation (scratch);
        processor->applyPatternEdit ((int) i % 8, lanePattern (Scenario::liveRandom, (int) i));
        letAudioRun();
        processor->storePattern ((int) (i + 3) % 8, lanePattern (Scenario::everything, (int) i));
        setParameter (ParameterIds::globalBypass, (i % 3) == 0 ? 1.0f : 0.0f);
        setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot ((int) i % 32));
        processor->pollLiveRandom();
        letAudioRun();
    }

    stop.store (true, std::memory_order_release);
    audio.join();

    EXPECT_GE (blocks.load(), (int) presets.size() * 12);
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (waits.load(), 0u);
}
