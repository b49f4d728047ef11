#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

// Loads a VST3 bundle through JUCE's own hosting and drives it like a host:
// bus layout, preparation, a simulated transport advancing per block,
// parameters addressed by their string IDs, and state blobs.
class HostSession
{
public:
    struct Transport : juce::AudioPlayHead
    {
        double bpm = 120.0;
        int numerator = 4;
        int denominator = 4;
        bool playing = true;
        double ppq = 0.0;
        double seconds = 0.0;
        juce::int64 samples = 0;

        juce::Optional<PositionInfo> getPosition() const override;
        void advance (int numSamples, double sampleRate);
    };

    struct ParameterInfo
    {
        juce::String id;
        juce::String name;
        float defaultValue = 0.0f;
        juce::String defaultText;
        juce::String minText;
        juce::String maxText;
        int numSteps = 0;
        bool automatable = false;
    };

    // Null with a message in `error` when the bundle cannot be loaded.
    static std::unique_ptr<HostSession> load (const juce::File& bundle, juce::String& error);

    ~HostSession();

    juce::AudioPluginInstance& plugin() noexcept { return *instance; }
    Transport transport;

    bool setChannels (int inputs, int outputs);
    void prepare (double sampleRate, int maximumBlockSize);
    void release();

    // Processes one block in place and advances the transport by its length.
    void processBlock (juce::AudioBuffer<float>& buffer);

    // Runs `input` through the plug-in in blocks of `blockSize`; returns the output.
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input, int blockSize);

    std::vector<ParameterInfo> listParameters() const;
    juce::AudioProcessorParameter* findParameter (const juce::String& id) const;
    bool setParameter (const juce::String& id, float normalisedValue);
    float getParameter (const juce::String& id) const;

    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& state);

    // The plug-in's own state blob inside the host's VST3 state (its component
    // state), and the way back: lets a test hand the plug-in any bytes at all.
    juce::MemoryBlock getComponentState();
    void setComponentState (const juce::MemoryBlock& componentState);

    double getSampleRate() const noexcept { return sampleRate; }

    // The VST3 parameter number JUCE's wrapper gives a string parameter ID.
    static juce::String vst3IdFor (const juce::String& parameterId);

private:
    explicit HostSession (std::unique_ptr<juce::AudioPluginInstance> plugin);

    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::MidiBuffer midi;
    double sampleRate = 48000.0;
    int maxBlock = 512;
    bool prepared = false;
};

// A bundle path for the plug-in binary inside it (…/Trellum.vst3/Contents/x86_64-linux/Trellum.so).
juce::File bundleOfBinary (const juce::File& binary);
