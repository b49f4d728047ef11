#include "Engine/SwingWarp.h"

#include <algorithm>
#include <cmath>

float applySwingWarp (float phase, int cellCount, float swing) noexcept
{
    if (! std::isfinite (phase))
        return 0.0f;

    if (! std::isfinite (swing))
        return phase;

    const float s = (swing - 0.5f) * 2.0f;

    if (std::abs (s) <= 0.0001f || cellCount < 2 || (cellCount % 2) != 0)
        return phase;

    const float p = std::clamp (phase, 0.0f, 0.9999f);
    const float cell = 1.0f / (float) cellCount;
    const float delta = cell * 0.33333334f * s;
    const float firstLength = cell + delta;
    const float secondLength = cell - delta;

    if (firstLength <= 0.0f || secondLength <= 0.0f)
        return p;

    const float pair = std::floor (p / (2.0f * cell));
    const float withinPair = p - 2.0f * cell * pair;

    const float result = withinPair < firstLength
                             ? (2.0f * pair + withinPair / firstLength) / (float) cellCount
                             : (2.0f * pair + 1.0f + (withinPair - firstLength) / secondLength) / (float) cellCount;

    return std::clamp (result, 0.0f, 0.9999f);
}
