#pragma once

#include <cmath>

// Lane order, ranges and fill values shared by every lane-indexed array.
namespace PatternLanes
{
    enum Index
    {
        volume = 0,
        width = 1,
        pan = 2,
        pitch = 3,
        time = 4,
        grain = 5
    };

    inline constexpr int count = 6;

    inline constexpr float minimum[count] = { 0.0f, 0.0f, -1.0f, -12.0f, 0.0f, 0.0f };
    inline constexpr float maximum[count] = { 1.0f, 2.0f, 1.0f, 12.0f, 1.0f, 1.0f };

    // What constructors fill in and what sanitising appends.
    inline constexpr float neutral[count] = { 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f };

    // What snapping and normalising pad with: silent volume steps, neutral elsewhere.
    inline constexpr float padding[count] = { 0.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f };

    // Clamps to the lane's range; pitch is then rounded to a whole semitone, halves away from zero.
    inline float clampToRange (int lane, float value) noexcept
    {
        const float clamped = value < minimum[lane] ? minimum[lane] : (value > maximum[lane] ? maximum[lane] : value);
        return lane == pitch ? std::round (clamped) : clamped;
    }

    // Clamps without rounding pitch.
    inline float clampUnrounded (int lane, float value) noexcept
    {
        return value < minimum[lane] ? minimum[lane] : (value > maximum[lane] ? maximum[lane] : value);
    }
}
