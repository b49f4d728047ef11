#include "Engine/LaneBlock.h"

#include <algorithm>
#include <cmath>

namespace LaneBlock
{
int allocateRecordingRing (juce::AudioBuffer<float>& ring, double sampleRate, int maxBlockSize, int channels)
{
    const int length = std::max (8192, (int) std::ceil (8.0 * sampleRate) + std::max (maxBlockSize, 0) + 4);
    ring.setSize (std::max (channels, 1), length, false, true, false);
    ring.clear();
    return length;
}

float onePoleCoefficient (double sampleRate, double milliseconds) noexcept
{
    return (float) (1.0 - std::exp (-1.0 / std::max (sampleRate * milliseconds * 0.001, 1.0)));
}

SwingWarp laneWarp (int cells, float swing) noexcept
{
    return SwingWarp (cells, std::isfinite (swing) ? swing : 0.5f);
}

int swungCell (float phase, int cells, const SwingWarp& warp) noexcept
{
    const float warped = warp (phase);
    const float position = (std::isfinite (warped) ? std::clamp (warped, 0.0f, 1.0f) : 0.0f) * (float) cells;
    return std::clamp ((int) std::floor (position), 0, cells - 1);
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples, const bool* silence) noexcept
{
    if (silence != nullptr)
        return *silence;

    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, buffer.getMagnitude (ch, 0, numSamples));

    return peak < 1.0e-5f;
}
}
