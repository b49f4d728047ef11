#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class DuckingCurve;

// Tempo-synced ducking: pulls the level down at the start of every cycle of
// 4, 2, 1 or half a beat and lets it recover along the ducking curve. The
// phase comes from the transport position, so ducks fall on multiples of the
// cycle counted from position 0. Audio thread only.
class SidechainDucker
{
public:
    // Back to unity gain (prepare, release, and every block it runs disabled).
    void reset() noexcept { gain = 1.0f; }

    // Applies the ducking to every channel in place. rateIndex: 0 "1/1" (four
    // beats), 1 "1/2", 2 "1/4", 3 "1/8"; amount 0..1. With advance clear
    // (transport stopped) the phase holds at the position's phase for the
    // whole block, so the gain settles at the curve value there. Returns
    // whether it applied gains to the buffer.
    bool process (const DuckingCurve& curve, juce::AudioBuffer<float>& buffer, double positionSeconds,
                  double sampleRate, double bpm, bool enabled, int rateIndex, float amount, bool advance = true) noexcept;

    float getGain() const noexcept { return gain; }

private:
    float gain = 1.0f;
};
