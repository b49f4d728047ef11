#pragma once

#include "UI/Pattern/PatternThumbnail.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class TrellumAudioProcessor;

// The 4 x 8 grid of the 32 pattern slots. With the sequencer off a click picks
// the active pattern; with it on the grid shows which step plays which slot,
// takes steps dropped from the sequencer strip and lets thumbnails be dragged
// onto steps. Double-click opens a slot for editing, right-click locks it.
class PatternSelector : public juce::Component,
                        public juce::DragAndDropTarget,
                        private juce::Timer
{
public:
    static constexpr int numSlots = 32;

    explicit PatternSelector (TrellumAudioProcessor& processor);
    ~PatternSelector() override;

    // A thumbnail was clicked while selection by click is allowed.
    std::function<void (int slot)> onPatternClicked;
    std::function<void (int slot)> onPatternDoubleClicked;
    // A sequencer step was dropped on a thumbnail.
    std::function<void (int pattern, int step)> onStepDropped;
    // A thumbnail drag started at this anchor, in screen coordinates.
    std::function<void (juce::Point<float>)> onWireDragStart;
    // While a step is dragged over the grid: the anchor under the pointer in screen coordinates, or nothing.
    std::function<void (std::optional<juce::Point<float>>)> onWireTargetChanged;

    void setSelectedIndex (int slot);
    void setSequencerMode (bool on);
    void setStepDropsEnabled (bool on);
    void setAnchorsVisible (bool on);
    void setHoveredIndex (int slot);
    // On while a step drag is under way: the anchors pulse and the grid accepts the drop.
    void setDropTargetActive (bool on);
    // Numbers each slot with the lowest sequencer step that plays it (the playing step first).
    void updateStepBadges();
    // Right-click action: flips the slot's lock in the processor without an undo step.
    void toggleSlotLock (int slot);
    void setSlotLocked (int slot, bool locked);
    // Re-reads a slot's working and saved patterns (its pending edit in place of
    // the working one when the processor keeps one) and shows whether it is edited.
    void refreshThumbnailFromLibrary (int slot);
    // The same, but the picture stays (it shows a live-random variation).
    void refreshThumbnailMarks (int slot);
    // Shows a live-random variation of a slot; the edited marks stay those of the library.
    void showLivePattern (int slot, const VolumePattern& pattern);

    // The first slot whose thumbnail contains the point (grid coordinates), else -1.
    int getThumbnailIndexAt (juce::Point<int> point) const;
    // A slot's anchor in screen coordinates; nothing outside 0..31.
    std::optional<juce::Point<float>> getAnchorPoint (int slot) const;
    bool isSequencerEnabled() const;

    // Whether a slot's working pattern counts as edited against its saved copy.
    static bool isSlotEdited (const VolumePattern& working, const VolumePattern& saved, const PatternLaneDiff& lanes);

    PatternThumbnail* getThumbnail (int slot) const noexcept;
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHoveredIndex() const noexcept { return hoveredIndex; }
    bool isSequencerMode() const noexcept { return sequencerMode; }
    bool areStepDropsEnabled() const noexcept { return stepDropsEnabled; }
    bool areAnchorsVisible() const noexcept { return anchorsVisible; }
    bool isDropTargetActive() const noexcept { return dropTargetActive; }
    bool isSlotLocked (int slot) const noexcept;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override {}
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

private:
    void timerCallback() override;
    void trackDragPosition (juce::Point<int> position);
    void clearDragHover();
    void applyLibraryState (int slot, bool withPicture);

    TrellumAudioProcessor& processor;
    std::array<std::unique_ptr<PatternThumbnail>, numSlots> thumbnails;
    int selectedIndex = 0;
    bool sequencerMode = false;
    bool stepDropsEnabled = true;
    int hoveredIndex = -1;
    std::array<bool, numSlots> lockFlags {};
    std::array<int, numSlots> badgeCache {};
    bool anchorsVisible = false;
    bool dropTargetActive = false;
    float pulsePhase = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PatternSelector)
};
