#include "Presets/PresetTypeCache.h"

juce::String PresetTypeCache::typeOf (const juce::ValueTree& state, juce::uint64 librarySerial)
{
    auto tags = laneTags.get (librarySerial, [&state] { return analysePresetTags (state); });
    tags.sequencer = readSequencerTag (state);
    return presetTypeOf (tags);
}
