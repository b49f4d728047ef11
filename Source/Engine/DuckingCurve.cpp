/*
 * Tabulates a gain shape over one cycle at 4097 points and reads it back by linear interpolation,
 * which keeps the power function out of the lookup.
 */
#include "Engine/DuckingCurve.h"

#include <algorithm>
#include <cmath>

float smoothStep (float x) noexcept
{
    const float t = std::clamp (x, 0.0f, 1.0f);
    return (3.0f - 2.0f * t) * t * t;
}

namespace
{
    float curveAt (float x) noexcept
    {
        if (x <= 0.01f)
            return 0.0f;

        if (x >= 0.992f)
            return 1.0f - smoothStep ((x - 0.992f) / 0.008000016f);

        if (x >= 0.5f)
            return 1.0f;

        return smoothStep (std::pow (std::clamp ((x - 0.01f) / 0.49f, 0.0f, 1.0f), 1.02f));
    }
}

DuckingCurve::DuckingCurve() noexcept
{
    for (int i = 0; i < size; ++i)
        table[(size_t) i] = curveAt ((float) i / (float) resolution);
}

const DuckingCurve& DuckingCurve::shared() noexcept
{
    static const DuckingCurve curve;
    return curve;
}

float DuckingCurve::valueAt (double phase) const noexcept
{
    const double e = std::isfinite (phase) ? phase * resolution : 0.0;
    // Held to 4095 so that entry j + 1 exists: phase 1 gives e = 4096, j = 4095 and a fraction of
    // 1, the last entry.
    const int j = std::clamp ((int) e, 0, resolution - 1);
    const float fraction = (float) (e - j);
    return table[(size_t) j] + (table[(size_t) j + 1] - table[(size_t) j]) * fraction;
}
