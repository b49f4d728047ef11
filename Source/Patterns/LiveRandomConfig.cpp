/*
 * Repairs live-random settings in place and compares them. Bounds are handled in a fixed order,
 * NaN replaced, then sorted, then clamped, because each step relies on the one before.
 */
#include "Patterns/LiveRandomConfig.h"

#include <algorithm>

namespace
{
    float clampUnit (float value) noexcept
    {
        // NaN fails both comparisons below; it reads as "off".
        if (! (value >= 0.0f))
            return 0.0f;
        // Infinity ends up as 1 here.
        return std::min (value, 1.0f);
    }
}

void LiveRandomConfig::sanitise (int stepCount)
{
    intervalBars = std::clamp (intervalBars, 1, 64);
    pitchIntervals = std::clamp (pitchIntervals, 0, 3);
    pitchSmoothing = clampUnit (pitchSmoothing);
    timeSmoothing = clampUnit (timeSmoothing);

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        // A NaN bound would make every random draw NaN: fall back to the lane's full range.
        float lo = std::isnan (min[(size_t) lane]) ? PatternLanes::minimum[lane] : min[(size_t) lane];
        float hi = std::isnan (max[(size_t) lane]) ? PatternLanes::maximum[lane] : max[(size_t) lane];

        // NaN has to be gone by now, since comparing with it is false and would leave the pair
        // unsorted. Clamping afterwards cannot reverse the order.
        if (hi < lo)
            std::swap (lo, hi);

        min[(size_t) lane] = PatternLanes::clampToRange (lane, lo);
        max[(size_t) lane] = PatternLanes::clampToRange (lane, hi);

        auto& mask = locked[(size_t) lane];

        // A negative count is handled apart because shifting by it is undefined. A count of 16
        // keeps bits 0 to 15, and 0 clears the mask.
        if (stepCount < 0)
            mask = 0;
        else if (stepCount < 32)
            mask &= ((uint64_t) 1 << stepCount) - 1;
    }
}

bool LiveRandomConfig::anyLaneEnabled() const noexcept
{
    return std::any_of (enabled.begin(), enabled.end(), [] (bool e) { return e; });
}

bool LiveRandomConfig::operator== (const LiveRandomConfig& other) const noexcept
{
    for (size_t lane = 0; lane < (size_t) PatternLanes::count; ++lane)
    {
        if (enabled[lane] != other.enabled[lane] || ! (min[lane] == other.min[lane])
            || ! (max[lane] == other.max[lane]) || locked[lane] != other.locked[lane])
            return false;
    }

    return intervalBars == other.intervalBars && pitchIntervals == other.pitchIntervals
        && pitchSmoothing == other.pitchSmoothing && timeSmoothing == other.timeSmoothing && seed == other.seed;
}
