#pragma once

#include <array>
#include <cstddef>

// (3 - 2t) t^2 with t = x clamped to 0..1.
float smoothStep (float x) noexcept;

// The ducking gain shape over one cycle (0 fully ducked, 1 untouched): held
// down for the first 1 %, an S-curve back to unity at half the cycle, unity,
// and a dip back to 0 over the last 0.8 % so that the next cycle starts from
// the bottom without a jump. Built once, read by the audio thread.
class DuckingCurve
{
public:
    static constexpr int resolution = 4096;
    static constexpr int size = resolution + 1;

    DuckingCurve() noexcept;

    // The one curve every instance reads, built on first use.
    static const DuckingCurve& shared() noexcept;

    // The curve at a phase in 0..1, linearly interpolated between table points.
    float valueAt (double phase) const noexcept;

    float operator[] (int index) const noexcept { return table[(std::size_t) index]; }

private:
    std::array<float, size> table {};
};
