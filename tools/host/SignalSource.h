#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace SignalSource
{
    // A steady test signal: a soft A-minor chord (left and right detuned) with a
    // short click on every beat, so gating, panning and width are easy to hear.
    juce::AudioBuffer<float> generate (double sampleRate, int numChannels, int numSamples, double bpm);

    // Reads a WAV file; false with a message when it cannot.
    bool readWav (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate, juce::String& error);

    // Writes 24-bit PCM; false when the file cannot be written.
    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate);
}
