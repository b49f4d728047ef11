#pragma once

#include "Patterns/VolumePattern.h"

#include <juce_data_structures/juce_data_structures.h>

class TrellumAudioProcessor;

// One saved pattern edit as an undo step: stores the new pattern into its slot,
// and the old one back on undo.
class PatternEditAction : public juce::UndoableAction
{
public:
    PatternEditAction (TrellumAudioProcessor& processor, int slot, VolumePattern before, VolumePattern after);
    ~PatternEditAction() override;

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    TrellumAudioProcessor& processor;
    int slot;
    VolumePattern before;
    VolumePattern after;
};
