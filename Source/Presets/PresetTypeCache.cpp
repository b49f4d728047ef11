#include "Presets/PresetTypeCache.h"

juce::String PresetTypeCache::typeOf (const juce::ValueTree& state, juce::uint64 libraryRevision)
{
    PresetTags tags;
    {
        const juce::ScopedLock sl (lock);
        if (! known || revision != libraryRevision)
        {
            laneTags = analysePresetTags (state);
            revision = libraryRevision;
            known = true;
        }
        tags = laneTags;
    }

    tags.sequencer = readSequencerTag (state);
    return presetTypeOf (tags);
}
