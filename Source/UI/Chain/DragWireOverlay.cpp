/*
 * Animates one cable whose loose end chases a goal that depends on the drag's state. beginWire()
 * starts the timer, the pointer and target calls only record points and flags, and each timer step
 * picks the goal through getGoalPoint(), moves the drawn end and repaints if it moved. The drawn
 * end thus changes only in beginWire() and in the timer step, until endWire() stops the timer.
 */
#include "UI/Chain/DragWireOverlay.h"

#include <cmath>

namespace
{
const juce::Colour wireColour (0xff5cdcff);
constexpr int tickMs = 16;
constexpr float unsnapDistance = 8.0f;
constexpr float landingDistance = 0.45f;
}

DragWireOverlay::DragWireOverlay()
{
    setInterceptsMouseClicks (false, false);
    setAlwaysOnTop (true);
    setVisible (false);
}

juce::Point<float> DragWireOverlay::getGoalPoint() const noexcept
{
    // A target not yet snapped to outranks the pointer; once snapped, the goal is the drawn end
    // itself, so the wire holds still.
    if (hasTarget)
        return targetPoint;
    return snapped ? drawnEnd : pointerPoint;
}

void DragWireOverlay::beginWire (juce::Point<float> start)
{
    active = true;
    // The points start together, so a new wire grows from its source instead of sweeping over from
    // where the last one ended.
    sourcePoint = pointerPoint = drawnEnd = start;
    hasTarget = false;
    snapped = false;
    setVisible (true);
    startTimer (tickMs);
    repaint();
}

void DragWireOverlay::setTarget (juce::Point<float> target)
{
    if (! active || (hasTarget && targetPoint == target))
        return;
    targetPoint = target;
    hasTarget = true;
}

void DragWireOverlay::snapToTarget()
{
    if (! active || ! hasTarget)
        return;
    snapPoint = pointerPoint;
    hasTarget = false;
    snapped = true;
}

void DragWireOverlay::updatePointer (juce::Point<float> pointer)
{
    if (! active)
        return;
    // Moves of less than 8 pixels from where the pointer was at the snap are recorded but do not
    // pull the wire loose.
    if (snapped && std::hypot (pointer.x - snapPoint.x, pointer.y - snapPoint.y) < unsnapDistance)
    {
        pointerPoint = pointer;
        return;
    }
    snapped = false;
    pointerPoint = pointer;
}

void DragWireOverlay::endWire()
{
    if (! active)
        return;
    stopTimer();
    active = false;
    hasTarget = false;
    setVisible (false);
    repaint();
}

void DragWireOverlay::timerCallback()
{
    if (! active)
        return;

    const auto goal = getGoalPoint();
    const auto delta = goal - drawnEnd;
    if (std::hypot (delta.x, delta.y) <= landingDistance)
    {
        if (drawnEnd == goal)
            return;
        drawnEnd = goal;
    }
    else
    {
        // A target is reached in one step, the pointer by halves: from 10 pixels away the gap runs
        // 5, 2.5, 1.25, 0.625, 0.3125, and the next step lands.
        drawnEnd += delta * (hasTarget ? 1.0f : 0.5f);
    }
    repaint();
}

float DragWireOverlay::sagFor (float length)
{
    return juce::jlimit (4.5f, 22.0f, length * 0.16f);
}

juce::Point<float> DragWireOverlay::controlPoint (juce::Point<float> start, juce::Point<float> end)
{
    const auto d = end - start;
    const float length = std::hypot (d.x, d.y);
    const float sag = sagFor (length);
    // The floor of 1 keeps a zero-length wire from dividing by zero.
    const auto u = d / juce::jmax (length, 1.0f);
    // The normal always points down the screen, whichever way the wire runs.
    const juce::Point<float> normal = u.x >= 0.0f ? juce::Point<float> (-u.y, u.x) : juce::Point<float> (u.y, -u.x);
    // From (0, 0) to (100, 0) the sag is 16 and the normal (0, 1), which gives (50, 16.64).
    return (start + end) * 0.5f + normal * (0.82f * sag) + juce::Point<float> (0.0f, 0.22f * sag);
}

juce::Point<float> DragWireOverlay::pointerIn (const juce::Component& target, juce::Point<float> desktopPosition)
{
    const juce::Point<float> whole ((float) (int) desktopPosition.x, (float) (int) desktopPosition.y);
    return target.getLocalPoint (nullptr, whole).toInt().toFloat();
}

void DragWireOverlay::paint (juce::Graphics& g)
{
    if (! active)
        return;

    juce::Path path;
    path.startNewSubPath (sourcePoint);
    path.quadraticTo (controlPoint (sourcePoint, drawnEnd), drawnEnd);

    g.setColour (wireColour.withAlpha ((juce::uint8) 0x38));
    g.strokePath (path, juce::PathStrokeType (2.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (wireColour.withAlpha ((juce::uint8) 0xc7));
    g.strokePath (path, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
