// The message thread edits, previews, loads and restores while the audio thread
// renders with the transport playing and live random and the live shuffle on.
// Run under ThreadSanitizer in CI; on its own it checks that both sides keep
// going and the audio stays finite.

#include "ProcessorFixture.h"
#include "Signals.h"

#include "Processor/Parameters.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    // Both sides run for at least this long and until each kind of work has
    // been done a few times; a loaded machine or a sanitizer may need longer.
    constexpr auto runTime = std::chrono::milliseconds (3000);
    // Ends the loop even when a goal below is never reached, so a stalled run fails in the closing
    // checks instead of looping on.
    constexpr auto timeOut = std::chrono::seconds (180);
    // Four full rounds of the twelve-way switch in the test; each round makes one preset load, so
    // 48 operations also cover the two wanted loads.
    constexpr int wantedOperations = 48;
    constexpr int wantedLoads = 2;

    // Builds a pattern purely from the variant number, so the same variant gives the same pattern
    // on every run. Neighbouring variants differ in length, step values and live-random settings,
    // so replacing one with the next is a real change.
    VolumePattern livePattern (int variant)
    {
        VolumePattern pattern (variant % 2 == 0 ? 16 : 32, "Stress");
        for (int i = 0; i < pattern.length; ++i)
        {
            // Volume cycles through 0, 1/3, 2/3 and 1, with the variant shifting the start:
            // variant 1 begins at 1/3. Pitch below does the same over -2 to 2.
            pattern.steps.set (i, (float) ((i + variant) % 4) / 3.0f);
            pattern.widthSteps.set (i, (float) (i % 3) * 0.5f);
            pattern.panSteps.set (i, (i % 2) ? 0.5f : -0.5f);
            pattern.pitchSteps.set (i, (float) ((i + variant) % 5) - 2.0f);
            pattern.timeSteps.set (i, (i % 4) == 0 ? 1.0f : 0.5f);
            pattern.grainSteps.set (i, (i % 5) == 0 ? 0.8f : 0.0f);
        }
        // Vary the live-random settings so stores turn live random on, keep it,
        // change its settings and turn it off.
        const auto mode = variant % 4;
        // Variants 0 to 3 give volume alone, volume with pan, volume with pitch, and no lane at
        // all.
        pattern.liveRandom.enabled[PatternLanes::volume] = mode != 3;
        pattern.liveRandom.enabled[PatternLanes::pan] = mode == 1;
        pattern.liveRandom.enabled[PatternLanes::pitch] = mode == 2;
        pattern.liveRandom.intervalBars = 1 + variant % 2;
        pattern.liveRandom.seed = (uint32_t) (variant % 3);
        return pattern;
    }
}

class ProcessorMixedWorkload : public ProcessorFixture
{
protected:
    void SetUp() override
    {
        // The test thread is the message thread: loads take the message-thread
        // path, and pumping the loop runs the processor's timers and async updates.
        juce::MessageManager::getInstance();
        // Runs after the message manager exists, because the thread that creates the manager
        // becomes the message thread.
        ProcessorFixture::SetUp();
    }
};

TEST_F (ProcessorMixedWorkload, MessageThreadWorkWhileTheAudioThreadRenders)
{
    auto& presets = processor->getPresetManager();
    juce::Array<PresetInfo> factory;
    for (const auto& info : presets.getAllPresets())
        if (info.source == PresetSource::factory)
            factory.add (info);
    // The preset index below is taken modulo this size, so an empty list would divide by zero.
    // Stopping here is also harmless to threading, as the audio thread has not started.
    ASSERT_FALSE (factory.isEmpty());

    // A quick clock: a one-beat bar at 480 BPM lasts 6000 samples.
    playHead.bpm = 480.0;
    // Tempo and meter are set before the audio thread starts; after that only the audio lambda
    // touches the play head here.
    playHead.numerator = 1;
    for (int slot = 0; slot < 8; ++slot)
    {
        processor->storePattern (slot, livePattern (slot));
        setParameter (ParameterIds::stepPattern[slot], Parameters::normalisedFromSlot (slot));
    }
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    setParameter (ParameterIds::sequencerLiveEnabled, 1.0f);
    setParameter (ParameterIds::sidechainEnabled, 1.0f);
    processor->setShuffleBars (1);
    processor->setAnalysisEnabled (true);

    juce::MemoryBlock initialState;
    // Taken once the patterns and switches are in place, so restoring it later brings back this
    // setup rather than the defaults.
    processor->getStateInformation (initialState);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    auto* volume = processor->getParameterState().getParameter (ParameterIds::globalVolume);
    auto* swing = processor->getParameterState().getParameter (ParameterIds::swing);
    const auto liveChangesBefore = processor->getLiveChangeCount();

    // The lambda captures locals by reference, so they must outlive the thread. Don't return early
    // between here and the join: destroying a joinable std::thread terminates the program.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // One cycle is 993 samples, so a 6000-sample bar spans about 30 blocks and bar lines fall
        // at varying places inside them.
        static constexpr int sizes[] = { 256, 64, 512, 33, 128 };
        juce::int64 position = 0;
        for (int b = 0; ! stop.load (std::memory_order_acquire); ++b)
        {
            const auto n = sizes[(size_t) b % std::size (sizes)];
            // The last argument keeps the existing allocation; the buffer was created at 512, the
            // largest size, so resizing never allocates.
            buffer.setSize (2, n, false, false, true);
            Signals::fillSine (buffer, 220.0, sampleRate, position);
            processor->processBlock (buffer, midi);
            playHead.advance (n, sampleRate);
            position += n;

            for (int ch = 0; ch < 2; ++ch)
                if (! std::isfinite (buffer.getMagnitude (ch, 0, n)))
                    finite.store (false);

            // Host automation arrives on the audio thread, between callbacks.
            if (b % 16 == 0)
            {
                const auto value = (float) (b % 7) / 6.0f;
                // setValue alone does not notify listeners, so the message is sent as well, and
                // the listeners run on this thread. The volume stays between 0.5 and 1: block 16
                // gives 16 % 7 = 2, a value of 1/3 and a volume of about 0.67.
                volume->setValue (0.5f + 0.5f * value);
                volume->sendValueChangedMessageToListeners (0.5f + 0.5f * value);
                swing->setValue (value);
                swing->sendValueChangedMessageToListeners (value);
            }
            blocks.fetch_add (1, std::memory_order_release);
        }
    });

    int operations = 0;
    int loads = 0;
    juce::MemoryBlock state;
    const auto start = std::chrono::steady_clock::now();
    auto enoughDone = [&]
    {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed >= timeOut)
            return true;
        return elapsed >= runTime && operations >= wantedOperations && loads >= wantedLoads
            && processor->getLiveChangeCount() > liveChangesBefore;
    };
    for (int i = 0; ! enoughDone(); ++i)
    {
        // Five shares no factor with eight, so eight successive passes visit every slot: 0, 5, 2,
        // 7, 4, 1, 6, 3.
        const auto slot = (i * 5) % 8;
        switch (i % 12)
        {
            case 0: processor->applyPatternEdit (slot, livePattern (i)); break;
            case 1:
            {
                // Copied before the edit, since the push needs the slot's contents from both
                // before and after it.
                const auto before = processor->getPatternLibrary().getPattern (slot);
                processor->pushPatternEdit (slot, before, livePattern (i + 1));
                break;
            }
            case 2: processor->revertPatternSlot (slot); break;
            case 3: processor->storePattern (slot, livePattern (i + 2)); break;
            case 4: processor->setPatternLocked (slot, (i / 12) % 2 == 0); break;
            case 5:
                EXPECT_TRUE (processor->loadPreset (factory[(i / 12) % factory.size()]));
                ++loads;
                break;
            case 6:
                processor->getStateInformation (state);
                // Even rounds go back to the starting setup; odd rounds reload the state captured
                // just above, while audio keeps running.
                processor->setStateInformation ((i / 12) % 2 == 0 ? initialState.getData() : state.getData(),
                                                (int) ((i / 12) % 2 == 0 ? initialState.getSize() : state.getSize()));
                break;
            case 7:
                setParameter (ParameterIds::activePattern, Parameters::normalisedFromSlot (i % 32));
                setParameter (ParameterIds::stepPattern[i % 8], Parameters::normalisedFromSlot ((i * 3) % 8));
                setParameter (ParameterIds::stepTimeDivision, (float) (i % 4) / 3.0f);
                break;
            case 8:
                // The switches cycle with periods of 3, 4 and 5 rounds, so their combinations keep
                // shifting. Round 0 turns the sequencer and the limiter off, round 1 turns both on
                // with bypass.
                setParameter (ParameterIds::stepSequencerEnabled, (i / 12) % 3 == 0 ? 0.0f : 1.0f);
                setParameter (ParameterIds::sequencerLiveEnabled, 1.0f);
                setParameter (ParameterIds::globalBypass, (i / 12) % 4 == 1 ? 1.0f : 0.0f);
                setParameter (ParameterIds::limiterEnabled, (i / 12) % 5 == 0 ? 0.0f : 1.0f);
                break;
            case 9:
                processor->setLockedStep (i % 8, (i / 12) % 2 == 1);
                processor->setShuffleBars (1 + (i / 12) % 2);
                processor->undo();
                processor->redo();
                break;
            case 10:
                // What the editor polls.
                processor->getSlotBank().getLivePattern (slot);
                processor->getBarsUntilLiveChange (slot);
                processor->getLiveChangeCount();
                processor->getLibraryRevision();
                processor->getBarPhase();
                processor->canUndo();
                processor->getStepSlot (slot);
                break;
            default:
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
                break;
        }
        processor->pollLiveRandom();
        ++operations;

        // Let the audio thread through between operations so that both run.
        const auto target = blocks.load (std::memory_order_acquire) + 1;
        // Waits for the block count to rise, which a block already under way can satisfy. Each
        // pass therefore sees at least one block finish.
        while (blocks.load (std::memory_order_acquire) < target)
            std::this_thread::yield();
    }

    stop.store (true, std::memory_order_release);
    // Joined before the checks, so the final counts and the finite flag can no longer change.
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GE (operations, wantedOperations);
    EXPECT_GE (loads, wantedLoads);
    // The wait in the loop already gives one block per operation; this asks for at least one more.
    EXPECT_GT (blocks.load(), operations);
    EXPECT_GT (processor->getLiveChangeCount(), liveChangesBefore);
}
