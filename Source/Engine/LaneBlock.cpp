#include "Engine/LaneBlock.h"

#include "Engine/SampleRange.h"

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

int uniformCell (float phase, float increment, int numSamples, int cells, const SwingWarp& warp) noexcept
{
    // The phase of the last sample, summed as the loops sum it. Between the two
    // ends the cell can only grow (swungCell is monotonic wherever the warp is),
    // so equal cells at both ends hold for every sample.
    float last = phase;

    for (int n = 1; n < numSamples; ++n)
    {
        last += increment;

        if (! (last < 1.0f))
            return -1;
    }

    const int first = swungCell (phase, cells, warp);
    return first == swungCell (last, cells, warp) && warp.monotonicBetween (phase, last) ? first : -1;
}

void copyRecorded (const RingRecording& source, int sourceChannel, int skip, float* dest,
                   int destLength, int destEnd, int count) noexcept
{
    const int sourceLength = source.ring->getNumSamples();
    const float* from = source.ring->getReadPointer (sourceChannel);
    auto wrap = [] (int index, int length) { index %= length; return index < 0 ? index + length : index; };
    int read = wrap (source.end - skip - count, sourceLength);
    int write = wrap (destEnd - count, destLength);

    while (count > 0)
    {
        const int run = std::min ({ count, sourceLength - read, destLength - write });
        std::copy (from + read, from + read + run, dest + write);
        count -= run;
        read = (read + run) % sourceLength;
        write = (write + run) % destLength;
    }
}

bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples, const bool* silence) noexcept
{
    if (silence != nullptr)
        return *silence;

    float peak = 0.0f;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        peak = std::max (peak, findMagnitude (buffer, ch, numSamples));

    return peak < 1.0e-5f;
}
}
