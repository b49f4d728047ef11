#pragma once

#include "Presets/PresetTags.h"
#include "Shared/SerialCache.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// presetTypeFromTags for states whose "PatternLibrary" node carries a serial
// (PatternLibrary::toValueTree), the node given apart from the state: the
// lane tags, which take reading all 32 patterns, are kept for the serial, in
// the cache and process-wide for the next instance; the sequencer tag is read
// from each state. Any thread.
class PresetTypeCache
{
public:
    juce::String typeOf (const juce::ValueTree& state, const juce::ValueTree& library, juce::uint64 librarySerial);

private:
    SerialCache<PresetTags, PresetTypeCache> laneTags;
};
