#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

struct FactoryPreset;

// A preset's six tag flags: whether the sequencer is on and which of the
// tagged lanes differ from their neutral value. The volume lane has no tag.
struct PresetTags
{
    bool sequencer = false;
    bool pan = false;
    bool width = false;
    bool pitch = false;
    bool time = false;
    bool grain = false;
};

// Tags of a preset state tree; all false for an invalid tree.
PresetTags analysePresetTags (const juce::ValueTree& state);
// The lane tags of a "PatternLibrary" node alone (the sequencer tag false).
PresetTags analyseLibraryTags (const juce::ValueTree& library);

// Tags of a factory recipe: its lane overrides, else its live-random lanes.
PresetTags computeFactoryPresetTags (const FactoryPreset& preset);

// Whether a "Pattern" node reads as a well-formed pattern that uses the lane.
bool patternUsesPanLane (const juce::ValueTree& patternNode);
bool patternUsesWidthLane (const juce::ValueTree& patternNode);
bool patternUsesPitchLane (const juce::ValueTree& patternNode);
bool patternUsesTimeLane (const juce::ValueTree& patternNode);
bool patternUsesGrainLane (const juce::ValueTree& patternNode);

// "Phrase", "Gate", "Pan", "Width", "Pitch", "Time", "Grain" or empty, by the id's category.
juce::String factoryPresetType (const juce::String& id);

// The type of a state tree from its tags; never empty.
juce::String presetTypeFromTags (const juce::ValueTree& state);

// The type the tags give; never empty.
juce::String presetTypeOf (const PresetTags& tags);

// Whether the state's sequencer is on: its sequencer tag.
bool readSequencerTag (const juce::ValueTree& state);

// sequencer 1, pitch 2, pan 4, width 8, grain 16; time sets no bit.
int packPresetTagBits (const PresetTags& tags);

// Not empty and not "factory.default" in any letter case.
bool isFavoritableId (const juce::String& id);
