#pragma once

#include "UI/Chain/SequencerBlock.h"

#include <array>
#include <functional>
#include <vector>

class TrellumAudioProcessor;

// Connects the sequencer strip to the processor: switches the sequencer, moves
// the step selection, assigns, resets and randomises the step patterns (each a
// named undo transaction), and keeps captions, layout and the playing step in
// step with the processor.
class SequencerController
{
public:
    explicit SequencerController (TrellumAudioProcessor& processor);

    void toggleSequencer();
    void selectStep (int step);
    void dropPatternOnStep (int step, int pattern);
    void assignPatternToSteps (int pattern, const std::vector<int>& steps);
    void resetSteps();
    void randomizeSteps();
    void refreshSteps();
    void syncWithProcessor();
    void refreshPlayingStep();
    void setPlayingStepHighlight (bool sequencerOn);
    void applyEnabledLayout();
    void applyDisabledLayout();
    int getStepPatternIndex (int step) const;
    // The step marked as playing, -1 for none.
    int getPlayingStep() const noexcept { return playingStep; }
    // Takes the playing mark off its step (playback stopped).
    void clearPlayingStep();

    SequencerBlock& getBlock() noexcept { return block; }

    std::function<void()> onChanged;

private:
    juce::RangedAudioParameter* findParameter (const char* id) const;
    bool isSequencerEnabled() const;
    void changed();

    TrellumAudioProcessor* processor;
    SequencerBlock block;
    int playingStep = -1;
    bool lastSequencerEnabled = false;
    bool layoutApplied = false;
    std::array<int, SequencerBlock::numSteps> stepPatternIndices {};
    std::array<juce::String, SequencerBlock::numSteps> stepPatternNames;
    bool stepCacheValid = false;

    JUCE_DECLARE_NON_COPYABLE (SequencerController)
};
