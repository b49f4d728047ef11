/*
 * Turns the straight line between two pointer positions into grid steps with heights. The line is
 * first clipped to the grid's hit area; the clipped ends then give the first and last step, and
 * the steps between are walked in the direction of the stroke.
 */
#include "UI/Pattern/LaneStroke.h"

#include <algorithm>
#include <utility>

namespace LaneStroke
{
namespace
{
    // The part [t0, t1] of the segment p + t (q - p), 0 <= t <= 1, inside a closed
    // rectangle (Liang-Barsky); false when none of it is.
    bool clip (juce::Rectangle<float> r, juce::Point<float> p, juce::Point<float> q, float& t0, float& t1)
    {
        t0 = 0.0f;
        t1 = 1.0f;
        const float d[2] = { q.x - p.x, q.y - p.y };
        const float lo[2] = { r.getX() - p.x, r.getY() - p.y };
        const float hi[2] = { r.getRight() - p.x, r.getBottom() - p.y };

        for (int axis = 0; axis < 2; ++axis)
        {
            // A segment that does not move along this axis can't be divided by; it is either
            // within the rectangle's limits here or misses it altogether.
            if (d[axis] == 0.0f)
            {
                if (lo[axis] > 0.0f || hi[axis] < 0.0f)
                    return false;
                continue;
            }

            float enter = lo[axis] / d[axis];
            float leave = hi[axis] / d[axis];
            // Moving towards smaller coordinates meets the far edge first, so the two are put in
            // order of t.
            if (enter > leave)
                std::swap (enter, leave);
            t0 = std::max (t0, enter);
            t1 = std::min (t1, leave);
        }
        return t0 <= t1;
    }
}

juce::Array<Crossing> crossings (const PatternEditorLayout::Grid& grid, juce::Point<float> from, juce::Point<float> to)
{
    juce::Array<Crossing> result;
    const auto hitArea = grid.hitArea();
    float t0 = 0.0f, t1 = 0.0f;

    if (! grid.isSized() || ! clip (hitArea.toFloat(), from, to, t0, t1))
        return result;

    const auto a = from + (to - from) * t0;
    const auto b = from + (to - from) * t1;
    const bool fromInside = PatternEditorLayout::containsPoint (hitArea, from);
    const int first = grid.stepAtX (a.x);
    const int last = grid.stepAtX (b.x);
    const int direction = last >= first ? 1 : -1;

    // The height of the segment a..b at x, x kept on the segment.
    const auto heightAt = [&] (float x)
    {
        // A vertical segment has no single height at x and would divide by zero.
        if (a.x == b.x)
            return b.y;
        const float t = std::clamp ((x - a.x) / (b.x - a.x), 0.0f, 1.0f);
        return a.y + (b.y - a.y) * t;
    };

    if (first != last)
    {
        // From inside step 2 to step 5 this writes 3 and 4; entering from outside at step 2 it
        // writes 2, 3 and 4. The last step is added below.
        for (int step = fromInside ? first + direction : first; step != last; step += direction)
        {
            const float centre = (float) grid.left + ((float) step + 0.5f) * grid.cellWidth;
            result.add ({ step, grid.valueAtY (heightAt (centre)) });
        }
    }

    result.add ({ last, grid.valueAtY (b.y) });
    return result;
}
}
