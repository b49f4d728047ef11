/*
 * Declares a panel whose cells are tied together by index: intervals gives a cell's value,
 * segmentBounds its place and pressedSegment the cell held down.
 */
#pragma once

#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class TrellumAudioProcessor;

// The content of the "Sequencer Live Randomizer" dialog: four cells that set
// the live-shuffle interval (1, 2, 4 or 8 bars) at once when clicked.
class SequencerShufflePanel : public juce::Component,
                              public DebugRectProvider
{
public:
    // Must have as many entries as segmentBounds, because paint and mouseUp use one index for
    // both.
    static constexpr std::array<int, 4> intervals { 1, 2, 4, 8 };

    explicit SequencerShufflePanel (TrellumAudioProcessor& processor);

    static juce::String cellText (int bars);
    // The index is not checked and must be 0 to 3.
    juce::Rectangle<int> getSegmentBounds (int index) const { return segmentBounds[(size_t) index]; }
    juce::Label& getBarsLabel() noexcept { return barsLabel; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    int segmentAt (juce::Point<int> point) const;

    // Held by reference, so the processor must outlive the panel.
    TrellumAudioProcessor& processor;
    juce::Label barsLabel;
    std::array<juce::Rectangle<int>, 4> segmentBounds;
    // -1 while no cell is held down.
    int pressedSegment = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerShufflePanel)
};
