/*
 * Makes test signals and estimates the frequency of one. The fill functions write over a buffer of
 * the caller's and keep its size, while the others return a new buffer. Noise is repeatable: one
 * function takes a seed, the other draws from the caller's generator and moves it on.
 */
#include "Signals.h"

#include <cmath>

namespace Signals
{
    void fillConstant (juce::AudioBuffer<float>& buffer, float value)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
    }

    void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, juce::int64 sampleOffset, float amplitude)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // The phase comes from the absolute sample number, in double, so blocks join without a
            // jump: after 64 samples from offset 0, the next block passes 64.
            const auto phase = juce::MathConstants<double>::twoPi * frequency * (double) (sampleOffset + i) / sampleRate;
            const auto value = amplitude * (float) std::sin (phase);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, value);
        }
    }

    juce::AudioBuffer<float> constantBuffer (int channels, int samples, float value)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        fillConstant (buffer, value);
        return buffer;
    }

    juce::AudioBuffer<float> noiseBuffer (int channels, int samples, juce::int64 seed)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        juce::Random random (seed);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
        return buffer;
    }

    void fillNoise (juce::AudioBuffer<float>& buffer, std::mt19937& rng)
    {
        std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, dist (rng));
    }

    double estimateFrequency (const float* samples, int numSamples, double sampleRate, int skip)
    {
        int first = -1, last = -1, crossings = 0;
        // Starts at 1 or later because each step also reads the sample before.
        for (int i = juce::jmax (1, skip); i < numSamples; ++i)
        {
            // Counts upward crossings only, which come once in each cycle of a sine.
            if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
            {
                if (first < 0)
                    first = i;
                last = i;
                ++crossings;
            }
        }
        if (crossings < 2)
            return 0.0;
        // The crossings enclose one cycle fewer than their number: at 48 kHz, crossings at 100,
        // 200 and 300 give 2 * 48000 / 200 = 480 Hz.
        return (double) (crossings - 1) * sampleRate / (double) (last - first);
    }
}
