/*
 * Keeps lane tags per library serial and sets the sequencer flag on a copy, leaving the cached
 * tags unchanged.
 */
#include "Presets/PresetTypeCache.h"

juce::String PresetTypeCache::typeOf (const juce::ValueTree& state, const juce::ValueTree& library, juce::uint64 librarySerial)
{
    auto tags = laneTags.get (librarySerial, [&library] { return analyseLibraryTags (library); });
    tags.sequencer = readSequencerTag (state);
    return presetTypeOf (tags);
}
