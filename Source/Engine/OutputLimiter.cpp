#include "Engine/OutputLimiter.h"

#include "Engine/SampleRange.h"

#include <algorithm>
#include <cmath>
#include <limits>

float OutputLimiter::defaultCeiling() noexcept
{
    return std::pow (10.0f, -0.3f / 20.0f);
}

void OutputLimiter::prepare (double sampleRate) noexcept
{
    const double rate = std::isfinite (sampleRate) ? std::max (sampleRate, 1.0) : 1.0;
    releaseCoefficient = (float) (1.0 - std::exp (-1.0 / (rate * 0.06)));
    reset();
}

void OutputLimiter::setCeiling (float newCeiling) noexcept
{
    if (std::isfinite (newCeiling))
        ceiling = std::clamp (newCeiling, 0.0001f, 4.0f);
}

bool OutputLimiter::peakWithin (const float* const* channels, int numChannels, int numSamples,
                                const float* peaks) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        const auto peak = peaks != nullptr ? peaks[c] : findPeakMagnitude (channels[c], numSamples);

        // A NaN peak fails too: the sample-by-sample path silences it.
        if (! (peak <= ceiling))
            return false;
    }

    return true;
}

void OutputLimiter::process (juce::AudioBuffer<float>& buffer, const float* channelPeaks) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels < 1 || numSamples < 1)
        return;

    float* const* channels = buffer.getArrayOfWritePointers();

    // Nothing above the ceiling and a gain the release no longer moves: every
    // sample would only be scaled by that gain, so scale the block at once.
    if (gain + (1.0f - gain) * releaseCoefficient == gain && peakWithin (channels, numChannels, numSamples, channelPeaks))
    {
        if (gain != 1.0f)
            for (int c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (channels[c], gain, numSamples);

        return;
    }

    // A sample that is not a finite number (a broken signal upstream) leaves
    // the gain alone and comes out as silence, so the host's bus never gets one.
    constexpr float largest = std::numeric_limits<float>::max();

    for (int i = 0; i < numSamples; ++i)
    {
        float peak = 0.0f;

        for (int c = 0; c < numChannels; ++c)
            if (const float magnitude = std::abs (channels[c][i]); magnitude <= largest)
                peak = std::max (peak, magnitude);

        const float target = peak > ceiling ? ceiling / peak : 1.0f;

        if (gain > target)
            gain = target;
        else
            gain += (target - gain) * releaseCoefficient;

        for (int c = 0; c < numChannels; ++c)
        {
            const float sample = channels[c][i];
            channels[c][i] = std::abs (sample) <= largest ? std::clamp (sample * gain, -ceiling, ceiling) : 0.0f;
        }
    }
}
