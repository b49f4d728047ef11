/*
 * Multiplies all channels by one gain that follows a curve repeated in time with the tempo. The
 * phase is derived anew from the position on each call, while `gain` carries over, so the
 * smoothing continues across block edges.
 */
#include "Engine/SidechainDucker.h"

#include "Engine/DuckingCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
    double beatsPerCycle (int rateIndex) noexcept
    {
        if (rateIndex <= 0)
            return 4.0;
        if (rateIndex == 1)
            return 2.0;
        if (rateIndex == 2)
            return 1.0;
        return 0.5;
    }

    float smoothingCoefficient (double sampleRate, double seconds) noexcept
    {
        return (float) (1.0 - std::exp (-1.0 / std::max (sampleRate * seconds, 1.0)));
    }
}

bool SidechainDucker::process (const DuckingCurve& curve, juce::AudioBuffer<float>& buffer, double positionSeconds,
                               double sampleRate, double bpm, bool enabled, int rateIndex, float amount, bool advance) noexcept
{
    if (! enabled)
    {
        reset();
        return false;
    }

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || numChannels < 1 || numSamples < 1)
        return false;

    const double tempo = std::isfinite (bpm) && bpm > 0.0 ? bpm : 120.0;
    const double cycle = std::max (60.0 / tempo * beatsPerCycle (rateIndex), 0.000001);

    // At 120 BPM and rate index 2 a cycle lasts 0.5 s, so 1.3 s gives phase 0.6. fmod keeps the
    // sign, so -0.1 s gives -0.2, raised to 0.8 below.
    double phase = std::fmod (positionSeconds / cycle, 1.0);

    if (! std::isfinite (phase))
        phase = 0.0;
    else if (phase < 0.0)
        phase += 1.0;

    const double increment = advance ? 1.0 / (cycle * sampleRate) : 0.0;
    const float depth = std::isfinite (amount) ? std::clamp (amount, 0.0f, 1.0f) : 0.0f;
    const float falling = smoothingCoefficient (sampleRate, 0.00008);
    const float rising = smoothingCoefficient (sampleRate, 0.0003);
    float* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const float target = 1.0f - depth + curve.valueAt (phase) * depth;
        // The gain falls with a time constant of 0.08 ms and recovers with 0.3 ms. At depth 0.5 a
        // curve value of 0 aims for 0.5.
        gain += (target - gain) * (gain > target ? falling : rising);
        const float applied = std::clamp (gain, 0.0f, 1.0f);

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] *= applied;

        phase += increment;

        if (phase >= 1.0)
            phase -= std::floor (phase);
    }

    return true;
}
