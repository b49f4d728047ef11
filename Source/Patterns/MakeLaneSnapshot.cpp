/*
 * Copies a pattern's variable-length lanes into fixed arrays. The step count is settled first,
 * then all 32 entries of each lane are filled, including those past the step count.
 */
#include "Patterns/MakeLaneSnapshot.h"

#include "Patterns/PatternLanes.h"

#include <cmath>

LaneSnapshot makeLaneSnapshot (const VolumePattern& pattern) noexcept
{
    LaneSnapshot snapshot;

    int stepCount = pattern.length < 1 ? 1 : (pattern.length > LaneSnapshot::maxSteps ? LaneSnapshot::maxSteps : pattern.length);
    const int gateSize = pattern.steps.size();
    // Length 16 with 12 gate values plays 12 steps; an empty gate lane keeps the length and plays
    // silent padding.
    if (gateSize > 0 && gateSize < stepCount)
        stepCount = gateSize;
    snapshot.stepCount = stepCount;

    // Must follow the order of PatternLanes::Index.
    float* const lanes[PatternLanes::count] = { snapshot.gate, snapshot.width, snapshot.pan,
                                                snapshot.pitch, snapshot.time, snapshot.grain };

    for (int lane = 0; lane < PatternLanes::count; ++lane)
    {
        const auto& values = pattern.getLane (lane);
        const float fill = PatternLanes::padding[lane];

        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
        {
            float value = i < values.size() ? values.getUnchecked (i) : fill;
            // Tested before clamping, because NaN would pass through the clamp unchanged.
            if (! std::isfinite (value))
                value = fill;
            lanes[lane][i] = PatternLanes::clampToRange (lane, value);
        }
    }

    return snapshot;
}
