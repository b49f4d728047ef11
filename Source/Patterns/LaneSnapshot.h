#pragma once

#include <cstdint>

// The audio thread's fixed-size form of a pattern: six lanes of 32 values and
// the number of steps that play. Copied by value, never allocates.
struct LaneSnapshot
{
    static constexpr int maxSteps = 32;

    float gate[maxSteps];
    float width[maxSteps];
    float pan[maxSteps];
    float pitch[maxSteps];
    float time[maxSteps];
    float grain[maxSteps];
    int32_t stepCount = maxSteps;

    LaneSnapshot() noexcept
    {
        for (int i = 0; i < maxSteps; ++i)
        {
            gate[i] = 1.0f;
            width[i] = 1.0f;
            pan[i] = 0.0f;
            pitch[i] = 0.0f;
            time[i] = 0.5f;
            grain[i] = 0.0f;
        }
    }
};
