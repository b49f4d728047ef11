#pragma once

#include "UI/Layout/HoverInfoPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Watches every mouse movement inside a component tree (the editor), finds the
// tooltip of what the pointer rests on and shows it in the panel after 250 ms.
// It listens to the tree from construction to destruction.
class HoverInfoController : private juce::Timer,
                            private juce::MouseListener
{
public:
    static constexpr int delayMs = 250;

    HoverInfoController (HoverInfoPanel& panel, juce::Component& watched);
    ~HoverInfoController() override;

    // Mirrors the user's "tooltips" setting; turning it off hides the panel at once.
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const { return enabled; }

    // True while a modal dialog is up; hides the panel at once.
    void setSuppressed (bool shouldBeSuppressed);
    bool isSuppressed() const { return suppressed; }

    // Forgets the pending or shown help and hides the panel; the timer keeps running.
    void hide();

    bool isWaiting() const { return isTimerRunning(); }

    // The tooltip that applies at a point of a component: that of the front-most
    // visible descendant under the point (never `skipped`), or of its nearest
    // ancestor with one.
    static juce::String findTooltip (juce::Component& start, juce::Point<float> position,
                                     const juce::Component* skipped = nullptr);

private:
    void timerCallback() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;

    HoverInfoPanel& panel;
    juce::Component& editor;
    juce::String key;
    juce::String title;
    juce::String body;
    juce::Point<int> position;
    bool enabled = true;
    bool suppressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverInfoController)
};
