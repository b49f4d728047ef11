#pragma once

#include <juce_data_structures/juce_data_structures.h>

class TrellumAudioProcessor;

// The live-shuffle interval and the step-lock mask as one undo step, so that
// undoing a reset of the sequencer gives the user's locks back.
class SequencerSettingsAction : public juce::UndoableAction
{
public:
    struct Settings
    {
        int shuffleBars = 1;
        int lockedMask = 0;
    };

    SequencerSettingsAction (TrellumAudioProcessor& processor, Settings before, Settings after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override { return 1; }

private:
    void apply (const Settings& settings);

    TrellumAudioProcessor& processor;
    Settings before;
    Settings after;
};
