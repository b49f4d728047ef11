#pragma once

#include "Processor/TrellumAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The patches that processBlock is measured and pinned with: the benchmarks time
// them and the output-hash test checks that their sound never changes. Each
// comes with its source signal and the host's work between blocks.
namespace ProcessingScenarios
{
    enum Scenario : int
    {
        neutral,
        factoryPreset,
        pitchUp7,
        timeFull,
        grainFull,
        everything,
        liveRandom,
        numScenarios
    };

    const char* nameOf (Scenario scenario) noexcept;

    // Stores the scenario's patterns and sets its parameters.
    void setUp (TrellumAudioProcessor& processor, Scenario scenario);

    // A playing transport at 120 BPM in 4/4 that the caller moves on.
    class Transport : public juce::AudioPlayHead
    {
    public:
        double bpm = 120.0, seconds = 0.0;
        int numerator = 4, denominator = 4;
        bool playing = true;

        juce::Optional<PositionInfo> getPosition() const override;
        void advance (int numSamples, double sampleRate) noexcept;
    };

    // One second of a two-tone signal with some noise, read block by block in a
    // loop. The everything-on patch reads it 1.6 times over full scale to drive
    // the limiter.
    class SourceSignal
    {
    public:
        SourceSignal (double sampleRate, int channels, float peak);
        SourceSignal (double sampleRate, int channels, Scenario scenario);

        // Copies the next block into `buffer`: the same work as the copy baseline.
        void fill (juce::AudioBuffer<float>& buffer) noexcept;

    private:
        juce::AudioBuffer<float> samples;
        int position = 0;
    };

    // What the host and the message thread do between blocks: the bypass toggled
    // four times a second in the everything-on patch (its crossfade runs after
    // each toggle) and the live-random poll every 100 ms, as its timer would.
    class HostActions
    {
    public:
        HostActions (TrellumAudioProcessor& processor, Scenario scenario, double sampleRate) noexcept;

        bool any() const noexcept { return toggleBypass || pollLiveRandom; }
        void afterBlock (int numSamples);

    private:
        TrellumAudioProcessor& processor;
        bool toggleBypass, pollLiveRandom, bypassOn = false;
        juce::int64 elapsed = 0, nextToggle, nextPoll;
        const juce::int64 togglePeriod, pollPeriod;
    };
}
