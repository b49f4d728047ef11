#pragma once

#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// One cell of the sequencer strip: the step number in a rounded square, a status
// dot and the caption of the pattern the step plays. It decides nothing: its
// presses, drags and releases go to the parent block, which owns the gestures.
class StepButton : public juce::Component,
                   public juce::SettableTooltipClient,
                   public DebugRectProvider
{
public:
    explicit StepButton (int number);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}
    juce::String getTooltip() override;
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

    void setPlaying (bool on);
    void setSelected (bool on);
    void setHasPattern (bool on);
    void setLocked (bool on);
    void setGroupHover (bool on);
    void setDropTarget (bool on);
    void setStepEnabled (bool on);
    void setCaption (const juce::String& name);

    // Draws the status dot in the button's own coordinates; the block draws it
    // again over its link curves.
    void paintStepDot (juce::Graphics& g) const;

    bool isPlaying() const noexcept { return playing; }
    bool isSelected() const noexcept { return selected; }
    bool getHasPattern() const noexcept { return hasPattern; }
    bool isLocked() const noexcept { return locked; }
    bool isGroupHover() const noexcept { return groupHover; }
    bool isDropTarget() const noexcept { return dropTarget; }
    const juce::String& getCaption() const noexcept { return caption; }
    int getNumber() const noexcept { return number; }

    juce::Rectangle<int> getSquare() const;
    juce::Rectangle<int> getCaptionArea() const;
    juce::Point<float> getDotCentre() const;
    // The dot's diameter for the current flags (0 while disabled).
    float getDotDiameter() const;

    std::function<void()> onClick;
    // The drop-target pulse 0..1; the block's timer writes it directly.
    float pulse = 1.0f;

private:
    void paintBody (juce::Graphics& g) const;
    void paintOutline (juce::Graphics& g) const;
    void paintNumber (juce::Graphics& g) const;
    void paintCaption (juce::Graphics& g) const;
    juce::Rectangle<float> getInnerSquare() const;
    void setFlag (bool& flag, bool on);

    const int number;
    bool playing = false;
    bool selected = false;
    bool hasPattern = false;
    bool locked = false;
    bool groupHover = false;
    bool dropTarget = false;
    juce::String caption { "Full" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepButton)
};
