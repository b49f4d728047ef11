#pragma once

#include "Presets/PresetTags.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// presetTypeFromTags for the states of one pattern library: the lane tags,
// which take reading all 32 patterns, are kept for the library revision they
// were read at; the sequencer tag is read from each state. Any thread.
class PresetTypeCache
{
public:
    // The state's type; libraryRevision names the revision of its "PatternLibrary" node.
    juce::String typeOf (const juce::ValueTree& state, juce::uint64 libraryRevision);

private:
    juce::CriticalSection lock;
    bool known = false;
    juce::uint64 revision = 0;
    PresetTags laneTags;
};
