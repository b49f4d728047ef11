#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Processor/ParameterIds.h"

#include <atomic>

// The plug-in object the host drives: owns everything that must outlive the
// editor and implements the processor callbacks.
class alignas (64) TrellumAudioProcessor : public juce::AudioProcessor,
                                           public juce::AudioProcessorValueTreeState::Listener,
                                           public juce::Timer,
                                           public juce::AsyncUpdater
{
public:
    TrellumAudioProcessor();
    ~TrellumAudioProcessor() override;

    const juce::String getName() const override { return "Trellum"; }

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override { return 0.1; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts reject a program without a name, so the one program is "Default".
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void timerCallback() override;
    void handleAsyncUpdate() override;

    // True while the host plays and blocks arrived within the last 100 ms; any thread.
    bool isPlaybackActive() const noexcept;

    juce::AudioProcessorValueTreeState& getParameterState() noexcept { return parameters; }
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }

    double getCachedSampleRate() const noexcept { return cachedSampleRate; }

private:
    void cacheRawParameterPointers();

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;

    // Transport and clock state, written by the audio thread.
    std::atomic<bool> hostPlaying { false };
    std::atomic<juce::uint32> lastBlockMs { 0 };
    double cachedSampleRate = 44100.0;
    int cachedInputChannels = 0;
    int cachedOutputChannels = 0;
    std::atomic<int> appliedActiveSlot { -1 };
    std::atomic<bool> resyncRequest { false };

    struct RawParameters
    {
        std::atomic<float>* activePattern = nullptr;
        std::atomic<float>* stepSequencerEnabled = nullptr;
        std::atomic<float>* globalVolume = nullptr;
        std::atomic<float>* swing = nullptr;
        std::atomic<float>* stepTimeDivision = nullptr;
        std::atomic<float>* sidechainEnabled = nullptr;
        std::atomic<float>* sidechainRate = nullptr;
        std::atomic<float>* sidechainAmount = nullptr;
        std::atomic<float>* limiterEnabled = nullptr;
        std::atomic<float>* globalBypass = nullptr;
        std::atomic<float>* sequencerLiveEnabled = nullptr;
        std::atomic<float>* stepPattern[ParameterIds::numStepPatterns] {};
    };
    RawParameters raw;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TrellumAudioProcessor)
};
