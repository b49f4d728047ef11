#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Peak limiter with a fixed ceiling (-0.3 dBFS by default): instant attack,
// exponential release, and a hard clamp at the ceiling. Audio thread only.
class OutputLimiter
{
public:
    // Sets the 60 ms release for the rate and resets the gain.
    void prepare (double sampleRate) noexcept;
    void reset() noexcept { gain = 1.0f; }

    // Limits every channel in place, linked across channels. `channelPeaks`,
    // when given, holds every channel's findPeakMagnitude of the buffer as it
    // is now, none of them a NaN, which spares the scan for the quiet case.
    void process (juce::AudioBuffer<float>& buffer, const float* channelPeaks = nullptr) noexcept;

    // Clamped to 0.0001..4.
    void setCeiling (float newCeiling) noexcept;
    float getCeiling() const noexcept { return ceiling; }
    float getGain() const noexcept { return gain; }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient; }

    static float defaultCeiling() noexcept;

private:
    bool peakWithin (const float* const* channels, int numChannels, int numSamples, const float* peaks) const noexcept;

    float ceiling = defaultCeiling();
    float gain = 1.0f;
    float releaseCoefficient = 0.001f;
};
