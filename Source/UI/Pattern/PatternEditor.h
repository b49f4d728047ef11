#pragma once

#include "UI/Pattern/PatternEditModel.h"
#include "UI/Pattern/PatternEditorLayout.h"
#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The lane editor of one pattern slot: a header with the pattern's name, six
// lane tabs, the live-random and step-count buttons, Save, Reset, Restore and
// Cancel, above a step grid on which the selected lane is drawn and edited with
// the mouse. Every change of the pending edit is reported at once; Save and
// Cancel end the edit through their callbacks. Buffered to an image.
class PatternEditor : public juce::Component,
                      public juce::SettableTooltipClient,
                      public DebugRectProvider
{
public:
    using HeaderControl = PatternEditorLayout::HeaderControl;

    // A step index (-1 for none) and the snapped value 0..1 under a point.
    struct StepHit
    {
        int step = -1;
        float value = 0.0f;
    };

    PatternEditor();
    ~PatternEditor() override;

    // Save was clicked while the pending edit differs from its baseline.
    std::function<void()> onSave;
    // Cancel was clicked or Escape pressed.
    std::function<void()> onDiscard;
    // The pending edit changed; the argument is the pending edit itself.
    std::function<void (const VolumePattern&)> onPendingEditChanged;
    // Bars left until the slot's next live-random variation (the editor passes 0).
    std::function<int (int)> getBarsUntilLiveRandom;
    // The live-random button was clicked.
    std::function<void()> onOpenLiveRandomizer;

    // Starts an edit of the pattern; VOL becomes the selected lane.
    void loadPattern (const VolumePattern& pattern);
    // The pattern the edit is measured against.
    void setBaselinePattern (const VolumePattern& pattern);
    // What Restore and Reset go back to.
    void setFactoryPattern (const VolumePattern& pattern);
    void setSlotIndex (int slot);
    void setPanAvailable (bool available);
    // Shows the live-random variation in the live lanes of the grid.
    void showLivePattern (const VolumePattern& live, bool keepSelectedLane);
    void clearLiveView();
    // 0..1 within the pattern; negative clears the playhead. A new step
    // repaints the old and the new column only.
    void setPlayheadPosition (float fraction);
    // Called from the editor's fast timer while a slot is open: bar count,
    // playhead, pulse; each repaints only the area it changes.
    void updateLiveIndicators();
    // The area a step's playhead column repaints, one pixel grown; empty for no step.
    juce::Rectangle<int> getPlayheadColumnArea (int step) const noexcept;
    // Settings applied from the live-random dialog; ignored while the pattern is locked.
    void setLiveRandomConfig (const LiveRandomConfig& config);

    const VolumePattern& getPendingEdit() const noexcept { return model.getPendingEdit(); }
    bool isShowingLive() const noexcept { return model.isShowingLive(); }
    // Whether live lanes' dots pulse in the tabs, repainted by updateLiveIndicators().
    bool isPulsing() const noexcept { return model.getPendingEdit().liveRandom.anyLaneEnabled(); }
    bool isEdited() const noexcept { return model.isEdited(); }
    int getSelectedLane() const noexcept { return model.getSelectedLane(); }
    int getSlotIndex() const noexcept { return model.getSlotIndex(); }
    int getPlayheadStep() const noexcept { return playheadStep; }
    float getPlayheadPosition() const noexcept { return playheadPosition; }
    int getBarsUntilLiveRandomShown() const noexcept { return barsUntilLiveRandom; }
    HeaderControl getHoveredControl() const noexcept { return hoveredControl; }
    HeaderControl getPressedControl() const noexcept { return pressedControl; }
    bool canResetLane() const { return model.canResetLane(); }
    bool canRestore() const { return model.canRestore(); }

    PatternEditorLayout::Header getHeaderLayout() const noexcept;
    PatternEditorLayout::Grid getGridLayout() const noexcept;
    // The step and snapped value under a point; step -1 outside the grid's hit area.
    StepHit stepAt (juce::Point<float> point) const noexcept;
    // The control under a point; disabled controls answer none.
    HeaderControl hitTestHeader (juce::Point<float> point) const;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    void repaintPlayheadColumns (int oldStep, int newStep);
    enum class DragMode
    {
        none,
        values,
        control
    };

    void reportPendingEdit();
    // The value under a press; it starts a stroke.
    void writeValueAt (juce::Point<float> point);
    // A drag event of the stroke: the steps from the last event's to this one's.
    void continueStroke (juce::Point<float> point);
    void handleHeaderClick (juce::Point<float> point);
    void handleRightClick (juce::Point<float> point);
    juce::String tooltipFor (HeaderControl control) const;
    juce::String gridTooltip (juce::Point<float> point) const;

    // Drawing (PatternEditorPaint.cpp).
    void paintHeader (juce::Graphics& g, juce::Rectangle<int> header) const;
    void paintHeaderControls (juce::Graphics& g, juce::Rectangle<int> header) const;
    void paintLaneTabs (juce::Graphics& g, juce::Rectangle<int> strip) const;
    void paintLaneTab (juce::Graphics& g, juce::Rectangle<float> segment, int lane, bool enabled, bool isSelected,
                       bool hovered, bool pressed) const;
    void paintLiveRandomButton (juce::Graphics& g, juce::Rectangle<int> r, bool on, bool hovered, bool pressed) const;
    void paintHeaderButton (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool primary,
                            bool enabled, bool hovered, bool pressed, const char* icon) const;
    void paintGridLines (juce::Graphics& g, const PatternEditorLayout::Grid& grid) const;
    void paintLanes (juce::Graphics& g, const PatternEditorLayout::Grid& grid) const;
    juce::Path buildLanePath (const PatternEditorLayout::Grid& grid, int lane) const;
    void paintStepHandle (juce::Graphics& g, float value, float cx, float cy, juce::Colour colour, float alpha,
                          bool locked) const;
    void paintPlayheadColumn (juce::Graphics& g, const PatternEditorLayout::Grid& grid) const;
    void paintStepNumbersAndScale (juce::Graphics& g, const PatternEditorLayout::Grid& grid) const;
    bool isHovered (HeaderControl control) const noexcept { return hoveredControl == control; }
    bool isPressed (HeaderControl control) const noexcept
    {
        return pressedControl == control && hoveredControl == control;
    }

    PatternEditModel model;
    DragMode dragMode = DragMode::none;
    // Where the stroke's last event was, while dragMode is values.
    juce::Point<float> strokePoint;
    int playheadStep = -1;
    double lastPulseRepaintMs = 0.0;
    HeaderControl hoveredControl = HeaderControl::none;
    HeaderControl pressedControl = HeaderControl::none;
    float playheadPosition = -1.0f;
    int barsUntilLiveRandom = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternEditor)
};
