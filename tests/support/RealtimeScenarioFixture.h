/*
 * Drives the processor through scenarios and counts the heap allocations and blocking waits made
 * inside each processBlock() call. A test calls applyScenario() between blocks and then
 * renderScenario(), which fills the buffer, runs the armed callback and adds its counts to running
 * totals. The play head and the sine's position carry on from one scenario to the next, so a
 * switch happens in the middle of a stream and not at a fresh start.
 */
#pragma once

#include "AllocationCounter.h"
#include "LockCounter.h"
#include "ProcessorFixture.h"
#include "Signals.h"

#include "Processor/Parameters.h"

#include <functional>
#include <vector>

// The audio callback under the allocation and lock counters, and a processor
// fixture that moves between scenarios that each engage a different part of
// the engine, for the real-time safety tests.
struct RealtimeCounts
{
    std::size_t allocations = 0;
    std::size_t waits = 0;
};

// One audio callback with both counters armed on the calling thread only.
inline RealtimeCounts processArmed (TrellumAudioProcessor& processor, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    AllocationCounter::arm();
    LockCounter::arm();
    processor.processBlock (buffer, midi);
    // A plain struct on the stack, as it is made while both counters are still armed.
    RealtimeCounts counts;
    counts.waits = LockCounter::disarm();
    counts.allocations = AllocationCounter::disarm();
    return counts;
}

// The blocking waits the action made on the calling thread.
inline std::size_t countWaits (const std::function<void()>& action)
{
    LockCounter::arm();
    action();
    return LockCounter::disarm();
}

class RealtimeScenarioFixture : public ProcessorFixture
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
        // Reached only for a value outside the enum. The switch has no default, so that a compiler
        // can warn when a new scenario lacks a name.
        return "";
    }

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        // Larger than the biggest block renderScenario() asks for (1024), so its setSize() calls
        // stay within this allocation.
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

    // The first factory preset tagged with a sequencer, or a default PresetInfo when there is
    // none; applyScenario() tests the id to tell the two apart.
    PresetInfo factoryPresetWithSequencer()
    {
        for (const auto& info : factoryPresets())
            if (info.tags.sequencer)
                return info;
        return {};
    }

    // Builds a 16-step pattern in which only the lanes the scenario needs are set; neutral keeps
    // what the constructor made. The variant is the slot number and shifts the volume cycle of 0,
    // 0.5 and 1, so step 0 holds 0 in slot 0 and 0.5 in slot 1.
    static VolumePattern lanePattern (Scenario s, int variant)
    {
        VolumePattern pattern (16, "Scenario");
        for (int i = 0; i < 16; ++i)
        {
            if (s == Scenario::everything || s == Scenario::liveRandom)
            {
                pattern.steps.set (i, (float) ((i + variant) % 3) * 0.5f);
                // Widths run 0, 0.5, 1, 1.5 and repeat while the pan changes sides, so from one
                // step to the next all three of these lanes move.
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
            // A fixed seed for each slot: 17 for slot 0 up to 24 for slot 7.
            pattern.liveRandom.seed = (uint32_t) (17 + variant);
        }
        return pattern;
    }

    // The message thread's side of a scenario change, done between two blocks.
    void applyScenario (Scenario s)
    {
        // Sets back what an earlier scenario may have changed, as the processor and play head are
        // shared: otherwise the 600 BPM of liveRandom or the bypass of everything would carry over
        // into the next one.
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
            // A failed ASSERT leaves only this function, so the caller goes on unless it checks
            // for a fatal failure itself.
            ASSERT_TRUE (info.id.isNotEmpty());
            ASSERT_TRUE (processor->loadPreset (info));
            setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
            // Leaves before the pattern slots are overwritten below, so that what the preset
            // loaded stays in place.
            return;
        }

        setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
        setParameter (ParameterIds::activePattern, 0.0f);
        for (int slot = 0; slot < 8; ++slot)
            processor->storePattern (slot, lanePattern (s, slot));

        if (s == Scenario::everything || s == Scenario::liveRandom)
        {
            // Gives each of the eight steps its own slot, 0 to 7, so that a running sequencer
            // moves between different patterns.
            for (int step = 0; step < 8; ++step)
                setParameter (ParameterIds::stepPattern[step], Parameters::normalisedFromSlot (step));
            setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
            setParameter (ParameterIds::stepTimeDivision, 1.0f);
            setParameter (ParameterIds::swing, 0.65f);
        }
        if (s == Scenario::everything)
        {
            setParameter (ParameterIds::sidechainEnabled, 1.0f);
            // The scenario starts bypassed and renderScenario() lifts the bypass halfway. With 10
            // blocks it goes off after block 5, so blocks 6 to 9 render the way back.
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
            // Only this call is counted; filling the buffer and moving the play head happen with
            // the counters off.
            const auto counts = processArmed (*processor, buffer, midi);
            playHead.advance (n, sampleRate);
            renderedSamples += n;
            ++rendered;

            totalAllocations += counts.allocations;
            totalWaits += counts.waits;
            if ((counts.allocations != 0 || counts.waits != 0) && firstFailure.isEmpty())
                firstFailure << context << ", " << nameOf (s) << ", block " << b << " of " << n << ": "
                             << (int) counts.allocations << " allocations, " << (int) counts.waits << " waits";

            // Runs on the same thread but after the counters are disarmed, so its own allocations
            // and locks are not held against the callback.
            if (s == Scenario::liveRandom)
                processor->pollLiveRandom();
            if (s == Scenario::everything && b == blocks / 2)
                setParameter (ParameterIds::globalBypass, 0.0f); // fade back in
        }
    }

    juce::AudioBuffer<float> buffer;
    // Where the next block's sine begins; it is not set back between scenarios, so the input has
    // no jump in phase at a switch.
    juce::int64 renderedSamples = 0;
    int rendered = 0;
    // Sums over every renderScenario() call of one test. GoogleTest makes a new fixture object for
    // each test, so they start from zero.
    std::size_t totalAllocations = 0;
    std::size_t totalWaits = 0;
    juce::String firstFailure;
};
