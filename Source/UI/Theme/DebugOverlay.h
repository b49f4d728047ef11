#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A layout inspection aid: while the process-wide switch is on, every overlay
// outlines in red the showing components of its parent and the rectangles that
// DebugRectProviders report. The switch is off at load and nothing in the plug-in
// turns it on; off, the overlay draws nothing, takes no clicks and runs no timer.
class DebugOverlay : public juce::Component,
                     private juce::Timer
{
public:
    DebugOverlay();
    ~DebugOverlay() override;

    // The process-wide switch (hides Component::setEnabled on purpose: the overlay
    // is never disabled as a component).
    static void setEnabled (bool on);

    // With the switch on, brings every overlay to the front of its parent and repaints it.
    static void bringAllToFront();

    void mouseDown (const juce::MouseEvent&) override {}
    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    bool isLastChild() const;
    void drawComponent (juce::Graphics& g, juce::Component* component) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DebugOverlay)
};
