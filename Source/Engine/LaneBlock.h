#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Engine/SwingWarp.h"

// Block-level helpers shared by the ring-buffer lane engines (pitch, time).
namespace LaneBlock
{
    // Sizes and clears the recording ring: 8 s plus one block (at least 8192
    // samples) per channel, so no tempo ever needs a larger one. Returns its length.
    int allocateRecordingRing (juce::AudioBuffer<float>& ring, double sampleRate, int maxBlockSize, int channels);

    // Per-sample coefficient of a one-pole smoother with the given time constant.
    float onePoleCoefficient (double sampleRate, double milliseconds) noexcept;

    // The swing warp of a lane loop; unreadable swing counts as straight.
    SwingWarp laneWarp (int cells, float swing) noexcept;

    // The step cell the swung phase falls in, 0..cells-1, with the loop's laneWarp.
    int swungCell (float phase, int cells, const SwingWarp& warp) noexcept;

    // The caller's silence flag when given, else whether the block's peak is below -100 dB.
    bool isSilent (const juce::AudioBuffer<float>& buffer, int numSamples, const bool* silence) noexcept;
}
