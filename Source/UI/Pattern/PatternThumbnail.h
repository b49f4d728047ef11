#pragma once

#include "Patterns/VolumePattern.h"
#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

class TrellumAudioProcessor;

// One cell of the pattern grid: a picture of a slot's lanes with its step count,
// live-random lanes, lock, edited state, sequencer badge and playhead. Reports
// clicks, double-clicks, right-clicks and pattern drags to its owner. Setters
// repaint only on a change; the lane picture is cached as an image.
class PatternThumbnail : public juce::Component,
                         public juce::SettableTooltipClient,
                         public DebugRectProvider
{
public:
    explicit PatternThumbnail (TrellumAudioProcessor& processor);
    ~PatternThumbnail() override;

    std::function<void()> onClick;
    std::function<void()> onDoubleClick;
    std::function<void()> onRightClick;
    // The anchor at the top centre, in screen coordinates.
    std::function<void (juce::Point<float>)> onDragStart;

    void setPattern (const VolumePattern& pattern);
    void setSlotIndex (int slot) noexcept { slotIndex = slot; }
    void setSelected (bool isSelected);
    void setEdited (bool isEdited);
    // Lanes in PatternLanes order (VOL, WID, PAN, PIT, TIM, GRA).
    void setLaneEdited (int lane, bool isEdited);
    // All six edited-lane flags from a comparison of the working and the saved pattern.
    void setLaneEdits (const PatternLaneDiff& diff);
    void setLocked (bool isLocked);
    void setSequencerMode (bool on);
    void setSelectorHover (bool hovered);
    void setAnchorVisible (bool visible);
    void setDropTarget (bool isTarget);
    void setUsedByStep (bool used);
    // 1..8, anything else clears the badge.
    void setStepBadge (int badge);
    // The pulse of the drop-target anchor, 0..1; takes effect at the next repaint.
    void setPulseAlpha (float alpha) noexcept { pulseAlpha = alpha; }
    // 0..1 within the pattern; negative clears the playhead.
    void setPlayheadPosition (float position);

    const VolumePattern& getPattern() const noexcept { return pattern; }
    int getSlotIndex() const noexcept { return slotIndex; }
    bool isSelected() const noexcept { return selected; }
    bool isEdited() const noexcept { return edited; }
    bool isLocked() const noexcept { return locked; }
    bool isLaneEdited (int lane) const noexcept;
    // Secondary lanes 1..5 that leave their neutral value; setPattern derives them.
    bool isLaneActive (int lane) const noexcept;
    bool isSelectorHover() const noexcept { return selectorHover; }
    bool isAnchorVisible() const noexcept { return anchorVisible; }
    bool isDropTarget() const noexcept { return dropTarget; }
    bool isUsedByStep() const noexcept { return usedByStep; }
    bool isSequencerMode() const noexcept { return sequencerMode; }
    bool isDragging() const noexcept { return dragging; }
    float getPulseAlpha() const noexcept { return pulseAlpha; }
    int getStepBadge() const noexcept { return stepBadge; }
    int getPlayheadStep() const noexcept { return playheadStep; }
    // The cached lane picture; empty until the first paint with a sized preview area.
    const juce::Image& getPreviewImage() const noexcept { return previewImage; }

    // The lane picture's square, the caption strip, the lock or pen icon, the
    // badge, the step count with the live-random dots, and the anchor.
    juce::Rectangle<int> getPreviewArea() const noexcept;
    juce::Rectangle<int> getCaptionArea() const noexcept;
    juce::Rectangle<int> getIconArea() const noexcept;
    juce::Rectangle<int> getBadgeArea() const noexcept;
    juce::Rectangle<int> getStepCountAndLiveMarksArea() const noexcept;
    juce::Point<float> getAnchor() const noexcept;
    // The area the playhead repaints for a step: its column of the picture, one pixel grown.
    juce::Rectangle<int> getStepColumnArea (int step) const noexcept;

    // Which of the five secondary lanes leave their neutral value somewhere, in PatternLanes order.
    static std::array<bool, 6> findActiveLanes (const VolumePattern& pattern);
    // The hover description of a slot.
    juce::String getTooltip() override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void enablementChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    bool isSequencerOn() const;
    bool isInIconBox (juce::Point<float> p) const noexcept;
    bool isInAnchorBox (juce::Point<float> p) const noexcept;
    int stepForPosition (float position) const noexcept;
    void clearGesture();
    void markPreviewDirty();
    void renderPreviewIfNeeded (juce::Rectangle<int> area, float scale);
    void paintPreview (juce::Graphics& g, juce::Rectangle<int> area) const;
    void paintPlayhead (juce::Graphics& g) const;
    void paintCaption (juce::Graphics& g) const;
    void paintStepCountAndLiveMarks (juce::Graphics& g) const;
    void paintBadge (juce::Graphics& g) const;
    void paintAnchor (juce::Graphics& g) const;
    void paintIcon (juce::Graphics& g) const;

    TrellumAudioProcessor& processor;
    VolumePattern pattern;
    int slotIndex = -1;
    juce::String hoverTooltip;
    bool selected = false;
    bool edited = false;
    std::array<bool, 6> laneEdited {};
    std::array<bool, 6> laneActive {};
    bool sequencerMode = false;
    bool mouseOver = false;
    bool selectorHover = false;
    bool anchorVisible = false;
    bool locked = false;
    bool dropTarget = false;
    float pulseAlpha = 1.0f;
    bool usedByStep = false;
    bool dragging = false;
    bool clickPending = false;
    float playheadPosition = -1.0f;
    int playheadStep = -1;
    int stepBadge = -1;
    juce::Image previewImage;
    juce::Rectangle<int> previewArea;
    float previewScale = 0.0f;
    bool previewDirty = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternThumbnail)
};
