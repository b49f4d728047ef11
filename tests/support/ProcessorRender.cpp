/*
 * Renders seeded stereo noise through a processor with a fresh play head, and measures how far two
 * buffers differ. Used together they let a test compare two renders sample by sample.
 */
#include "ProcessorRender.h"

#include "FakePlayHead.h"
#include "Signals.h"

#include <cmath>
#include <limits>

juce::AudioBuffer<float> renderNoiseFromStart (TrellumAudioProcessor& processor, int numSamples, juce::int64 seed)
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    FakePlayHead playHead;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    // Prepares the processor again at this function's own rate and block size, which stay in force
    // after it returns.
    processor.prepareToPlay (sampleRate, blockSize);

    auto audio = Signals::noiseBuffer (2, numSamples, seed);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - start);
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);

        processor.processBlock (block, midi);
        playHead.advance (n, sampleRate);

        // The output replaces the input in the same buffer, which works because each range was
        // copied into the block before being overwritten.
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);
    }

    // The play head is a local variable, so the processor must drop its pointer before this
    // function returns.
    processor.setPlayHead (nullptr);
    return audio;
}

float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return std::numeric_limits<float>::infinity();

    float worst = 0.0f;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = juce::jmax (worst, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return worst;
}
