#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A sagging cable drawn from a dragged slot or step to the pointer, or to the
// drop target under it. Covers the editor, never takes clicks, and eases its
// end on its own 16 ms timer so sparse pointer reports still move smoothly.
class DragWireOverlay : public juce::Component,
                        private juce::Timer
{
public:
    DragWireOverlay();

    void beginWire (juce::Point<float> start);
    void setTarget (juce::Point<float> target);
    void snapToTarget();
    void updatePointer (juce::Point<float> pointer);
    void endWire();

    bool isActive() const noexcept { return active; }
    bool hasTargetPoint() const noexcept { return hasTarget; }
    bool isSnapped() const noexcept { return snapped; }
    juce::Point<float> getDrawnEnd() const noexcept { return drawnEnd; }
    juce::Point<float> getPointer() const noexcept { return pointerPoint; }
    juce::Point<float> getGoalPoint() const noexcept;

    // The quadratic curve's control point for a wire between two points.
    static juce::Point<float> controlPoint (juce::Point<float> start, juce::Point<float> end);
    static float sagFor (float length);

    // One easing step, as the timer runs it (tests call it by hand).
    void tick() { timerCallback(); }

    // The pointer's position in `target`'s coordinates, whole pixels. JUCE's
    // desktop position is already in logical pixels, so it is converted once.
    static juce::Point<float> pointerIn (const juce::Component& target, juce::Point<float> desktopPosition);

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    bool active = false;
    juce::Point<float> sourcePoint, pointerPoint, drawnEnd, targetPoint;
    bool hasTarget = false;
    bool snapped = false;
    juce::Point<float> snapPoint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragWireOverlay)
};
