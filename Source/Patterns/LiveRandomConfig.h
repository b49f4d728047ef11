#pragma once

#include "Patterns/PatternLanes.h"

#include <array>
#include <cstdint>

// Per-lane live-random settings of one pattern, with the pattern-wide interval,
// pitch scale, smoothing and seed. A plain value.
struct LiveRandomConfig
{
    std::array<bool, PatternLanes::count> enabled { false, false, false, false, false, false };
    std::array<float, PatternLanes::count> min { 0.0f, 0.0f, -1.0f, -12.0f, 0.0f, 0.0f };
    std::array<float, PatternLanes::count> max { 1.0f, 2.0f, 1.0f, 12.0f, 1.0f, 1.0f };
    std::array<uint64_t, PatternLanes::count> locked { 0, 0, 0, 0, 0, 0 }; // bit i: step i is never randomised
    int32_t intervalBars = 1;    // 1..64
    int32_t pitchIntervals = 0;  // 0 chromatic, 1 major, 2 natural minor, 3 major pentatonic
    float pitchSmoothing = 0.0f; // 0..1
    float timeSmoothing = 0.0f;  // 0..1
    uint32_t seed = 0;           // 0: use the slot bank's instance seed

    // Brings every field into range and drops lock bits of steps beyond stepCount.
    void sanitise (int stepCount);

    bool anyLaneEnabled() const noexcept;

    // Exact comparison of every field; a NaN bound equals nothing.
    bool operator== (const LiveRandomConfig& other) const noexcept;
    bool operator!= (const LiveRandomConfig& other) const noexcept { return ! operator== (other); }
};
