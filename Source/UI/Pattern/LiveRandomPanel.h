/*
 * The panel keeps its own copy of the config and passes it out by callback, so the owner's
 * settings change only if the owner takes them over. resized computes the cell rectangles, and
 * painting, hit testing, the cursor and the getters all read those same rectangles. They are empty
 * until the first layout.
 */
#pragma once

#include "Patterns/LiveRandomConfig.h"
#include "UI/Pattern/RangeBar.h"
#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>

// The content of the "Pattern Live Randomizer" dialog: which lanes re-draw,
// each lane's range, the interval in bars and the pitch scale. Every change
// is reported at once; a locked pattern's settings are shown read-only.
class LiveRandomPanel : public juce::Component,
                        public DebugRectProvider
{
public:
    static constexpr int panelWidth = 360;
    // The tallest layout, with the scale row, uses 232 pixels: 48 for the lanes, 56 each for bars
    // and scale, 72 for the range and its values.
    static constexpr int panelHeight = 248;
    // Read with the same index as barsCells, so the two must keep the same length.
    static constexpr std::array<int, 4> intervals { 1, 2, 4, 8 };

    LiveRandomPanel (const LiveRandomConfig& config, int lane, int stepCount, int slotIndex,
                     std::function<void (const LiveRandomConfig&)> onChange, bool readOnly = false);

    const LiveRandomConfig& getConfig() const noexcept { return config; }
    int getSelectedLane() const noexcept { return selectedLane; }
    bool isReadOnly() const noexcept { return readOnly; }
    RangeBar& getRangeBar() noexcept { return rangeBar; }
    // The index is not checked here or in the next three getters: lanes run from 0 to 5, bars and
    // scale cells from 0 to 3.
    juce::Rectangle<int> getLaneCell (int lane) const { return laneCells[(size_t) lane]; }
    juce::Rectangle<int> getBarsCell (int index) const { return barsCells[(size_t) index]; }
    // An empty rectangle unless the pitch lane is selected.
    juce::Rectangle<int> getScaleCell (int index) const { return scaleCells[(size_t) index]; }
    juce::Rectangle<int> getPowerSquare (int lane) const;
    const juce::Label& getLowLabel() const noexcept { return lowLabel; }
    const juce::Label& getHighLabel() const noexcept { return highLabel; }
    const juce::Label& getScaleHeading() const noexcept { return scaleHeading; }
    const juce::Label& getLockedNote() const noexcept { return lockedNote; }

    // The full range of a lane's values; 0..1 for an unknown lane.
    static juce::Range<float> laneRange (int lane);

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    void syncRangeBar();
    void updateValueLabels();
    void updateEnablement();
    void selectLane (int lane);
    bool selectedLaneIsOn() const;
    void report();
    void setUpHeading (juce::Label& label, const juce::String& text);
    juce::Rectangle<int> placeHeading (juce::Label& label, juce::Rectangle<int>& area);

    // The working copy that every control reads and writes; report sends it out whole.
    LiveRandomConfig config;
    int selectedLane = 0;
    int stepCount = 16;
    // Used, with stepCount, only for adding the default gate locks when the volume lane is
    // switched on.
    int slotIndex = -1;
    bool readOnly = false;
    std::function<void (const LiveRandomConfig&)> onChange;
    RangeBar rangeBar;
    juce::Label laneHeading, barsHeading, scaleHeading, rangeHeading, lowLabel, highLabel, lockedNote;
    // In lane order; the length must match the lane names and the config's lane arrays.
    std::array<juce::Rectangle<int>, 6> laneCells;
    std::array<juce::Rectangle<int>, 4> barsCells;
    std::array<juce::Rectangle<int>, 4> scaleCells;
    // Kept from the last layout so the value labels can be refitted when their text changes,
    // without a new layout.
    juce::Rectangle<int> valueRow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveRandomPanel)
};
