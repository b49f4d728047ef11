/*
 * Shifts pattern cells in pairs with a piecewise linear map. The constructor works out the pair
 * geometry and a mode once; a call then only finds the half of the pair the phase lies in and
 * rescales it.
 */
#include "Engine/SwingWarp.h"

#include <algorithm>
#include <cmath>

SwingWarp::SwingWarp (int cellCount, float swing) noexcept
{
    if (! std::isfinite (swing))
        return;

    const float s = (swing - 0.5f) * 2.0f;

    if (std::abs (s) <= 0.0001f || cellCount < 2 || (cellCount % 2) != 0)
        return;

    const float cell = 1.0f / (float) cellCount;
    const float delta = cell * 0.33333334f * s;
    cells = (float) cellCount;
    pairLength = 2.0f * cell;
    firstLength = cell + delta;
    secondLength = cell - delta;
    // At a swing of about 2 and above, or -1 and below, one cell of the pair would have no length
    // left to divide by, so the phase is only clamped.
    mode = (firstLength <= 0.0f || secondLength <= 0.0f) ? Mode::clampOnly : Mode::swung;
}

float SwingWarp::operator() (float phase) const noexcept
{
    if (! std::isfinite (phase))
        return 0.0f;

    if (mode == Mode::straight)
        return phase;

    const float p = std::clamp (phase, 0.0f, 0.9999f);

    if (mode == Mode::clampOnly)
        return p;

    const float pair = std::floor (p / pairLength);
    const float withinPair = p - pairLength * pair;

    // With 8 cells at swing 1, phase 0.2 lies in pair 0 beyond firstLength 0.1667 and gives (1 +
    // 0.0333 / 0.0833) / 8 = 0.175.
    const float result = withinPair < firstLength
                             ? (2.0f * pair + withinPair / firstLength) / cells
                             : (2.0f * pair + 1.0f + (withinPair - firstLength) / secondLength) / cells;

    return std::clamp (result, 0.0f, 0.9999f);
}

bool SwingWarp::monotonicBetween (float a, float b) const noexcept
{
    if (mode != Mode::swung)
        return true;

    return std::floor (std::clamp (a, 0.0f, 0.9999f) / pairLength) == std::floor (std::clamp (b, 0.0f, 0.9999f) / pairLength);
}

float applySwingWarp (float phase, int cellCount, float swing) noexcept
{
    return SwingWarp (cellCount, swing) (phase);
}
