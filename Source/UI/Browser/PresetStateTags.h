#pragma once

#include "Presets/PresetTags.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The lane tags of a state tree as the browser shows them on the current
// preset's row: unlike the store's tags, a pattern node counts whatever its
// shape, and a lane is read from its array, or from its text when there is no
// array.

// The sequencer flag and the five lane flags; all false for an invalid state.
PresetTags computePresetTags (const juce::ValueTree& state);

// The first child whose "id" is exactly parameterId (or whose type is, the
// older form) has a finite "value" above 0.5; a text value is read as a number.
bool isStateParameterOn (const juce::ValueTree& state, const juce::String& parameterId);

// Whether any step of the lane differs from the lane's neutral value by more
// than 0.0001 (pitch unrounded). An empty array means an unused lane.
bool patternUsesPan (const juce::ValueTree& patternNode);
bool patternUsesWidth (const juce::ValueTree& patternNode);
bool patternUsesPitch (const juce::ValueTree& patternNode);
bool patternUsesTime (const juce::ValueTree& patternNode);
bool patternUsesGrain (const juce::ValueTree& patternNode);
