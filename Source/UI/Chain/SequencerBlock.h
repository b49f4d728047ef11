#pragma once

#include "UI/Chain/LiveShuffleButton.h"
#include "UI/Chain/StepButton.h"
#include "UI/Chain/TimeDivisionSelector.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TrellumAudioProcessor;

// The eight-step sequencer strip: the SEQ switch, the time division, the live
// shuffle, Random and Reset over the eight steps and a bar ruler. It turns
// gestures on the steps into hook calls (clicks, range selections, step drags,
// pattern drops, lock toggles) and draws the selection links and the lock
// marks; what a gesture does to the patterns is left to its owner.
class SequencerBlock : public juce::Component,
                       public juce::DragAndDropTarget,
                       private juce::Timer
{
public:
    using TimeDivisionSelector = ::TimeDivisionSelector;
    using LiveShuffleButton = ::LiveShuffleButton;

    static constexpr int numSteps = 8;

    explicit SequencerBlock (TrellumAudioProcessor& processor);
    ~SequencerBlock() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragEnter (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    // ---- Called by the sequencer controller
    void setSelectedStep (int step);
    int getSelectedStep() const noexcept { return selectedStep; }
    std::vector<int> getSelectedSteps() const { return selection; }
    void refreshStepLocks();
    void setStepPlaying (int step, bool on);
    void setStepSelected (int step, bool on);
    void clearStepPlaying();
    void clearStepSelection();
    void setStepCaption (int step, int patternIndex, const juce::String& name);
    void setStepsEnabled (bool on);
    void setTimeDivisionEnabled (bool on);
    void setRandomEnabled (bool on);
    void setResetEnabled (bool on);
    void setLiveButtonSequencerOn (bool on);
    bool isSequencerButtonOn() const;
    void setSequencerButtonState (bool on);
    void setTimeDivision (int index, bool notify);
    void syncTimeDivisionFromParameter();

    // ---- Called by the editor
    void setDropTargetActive (bool on);

    // The selection as it would be after a drag from anchor to current.
    void selectStepRange (int anchor, int current);
    void setHoveredStep (int step);
    bool isSequencerParameterOn() const;

    int stepAt (juce::Point<int> position) const;
    int stepSquareAt (juce::Point<int> position) const;
    juce::Point<float> getStepDotCentre (int step) const;
    std::optional<juce::Point<float>> getStepAnchor (int step) const;

    StepButton& getStep (int step) { return *steps[(size_t) step]; }
    juce::TextButton& getSequencerButton() noexcept { return seqButton; }
    juce::TextButton& getRandomButton() noexcept { return randomButton; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    TimeDivisionSelector& getTimeDivisionSelector() noexcept { return timeDivisionSelector; }
    LiveShuffleButton& getLiveButton() noexcept { return liveButton; }
    juce::Rectangle<int> getRulerArea() const noexcept { return rulerArea; }
    // x positions of the ruler's ticks, in block coordinates.
    std::vector<float> getRulerTicks() const;
    int getLiveCountdown() const noexcept { return liveCountdown; }
    int getHoveredStep() const noexcept { return hoveredStep; }
    bool isDropTargetActive() const noexcept { return dropTargetActive; }
    std::optional<std::pair<int, int>> getGrowingLink() const { return growingLink; }
    float getLinkProgress() const noexcept { return linkProgress; }
    bool isLinkAnimating() const noexcept { return linkAnimating; }
    // The live-shuffle countdown: bars until the next shuffle, -1 while stopped.
    int getBarsUntilShuffle() const;

    // One tick of the 16 ms animation timer.
    void advanceAnimation() { timerCallback(); }

    std::function<void (int)> onStepClicked;
    std::function<void()> onToggleSequencer;
    std::function<void()> onSequencerEnabledChanged;
    std::function<void()> onTimeDivisionChanged;
    std::function<void()> onSelectionChanged;
    std::function<void()> onRandomize;
    std::function<void()> onReset;
    std::function<void()> onOpenLiveRandomizer;
    std::function<void (int step, int pattern)> onPatternDropped;
    std::function<void (juce::Point<float>)> onWireDragStart;
    std::function<void (std::optional<juce::Point<float>>)> onWireTargetChanged;

private:
    void timerCallback() override;

    juce::RangedAudioParameter* findParameter (const char* id) const;
    void toggleLiveShuffle();
    void toggleStepLock (int step);
    void resetPress();
    void updateLinkAnimation (const std::vector<int>& oldSelection);
    int currentTimeDivisionIndex() const;
    void drawLink (juce::Graphics& g, juce::Point<float> a, juce::Point<float> b, float t, float glowAlpha, float coreAlpha) const;
    void paintRuler (juce::Graphics& g) const;
    static bool isStep (int step) noexcept { return step >= 0 && step < numSteps; }

    TrellumAudioProcessor& processor;
    juce::TextButton seqButton { "SEQ" };
    TimeDivisionSelector timeDivisionSelector;
    juce::TextButton randomButton { "Random" };
    juce::TextButton resetButton { "Reset" };
    LiveShuffleButton liveButton;
    int liveCountdown = -1;
    std::array<std::unique_ptr<StepButton>, numSteps> steps;
    std::unique_ptr<juce::ParameterAttachment> sequencerAttachment;
    std::unique_ptr<juce::ParameterAttachment> liveAttachment;
    std::unique_ptr<juce::ParameterAttachment> timeDivisionAttachment;
    int selectedStep = -1;
    std::vector<int> selection;
    bool pressActive = false;
    bool rangeDragged = false;
    int pressStep = -1;
    int rangeEndStep = -1;
    bool dragStarted = false;
    int hoveredStep = -1;
    bool dropTargetActive = false;
    std::optional<std::pair<int, int>> growingLink;
    float linkProgress = 1.0f;
    bool linkAnimating = false;
    float pulsePhase = 0.0f;
    juce::Rectangle<int> rulerArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SequencerBlock)
};

// The description of a step dragged out of the strip: {"type": "step", "stepIndex": step}.
juce::var makeStepDragDescription (int step);

// Reads a pattern dragged from a thumbnail; the index is not range-checked.
bool readPatternDragDescription (const juce::var& description, int& pattern);
