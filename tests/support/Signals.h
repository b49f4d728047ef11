#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <random>

namespace Signals
{
    // Fills every channel with the same constant.
    void fillConstant (juce::AudioBuffer<float>& buffer, float value);

    // Fills every channel with a sine continuing from sampleOffset.
    void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, juce::int64 sampleOffset, float amplitude = 0.5f);

    juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value);

    // Uniform noise in -1..1 from juce::Random with the given seed.
    juce::AudioBuffer<float> noiseBuffer (int channels, int samples, juce::int64 seed);

    // Fills every channel with independent uniform noise in -1..1.
    void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng);

    // Zero-crossing frequency estimate of a mono signal, skipping the first `skip` samples.
    double estimateFrequency (const float* samples, int numSamples, double sampleRate, int skip = 0);
}
