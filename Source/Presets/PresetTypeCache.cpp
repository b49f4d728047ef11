#include "Presets/PresetTypeCache.h"

namespace
{
    struct SharedEntry
    {
        juce::CriticalSection lock;
        PresetTypeCache::Entry entry;
    };

    SharedEntry& lastComputed()
    {
        static SharedEntry last;
        return last;
    }

    bool holds (const PresetTypeCache::Entry& entry, juce::uint64 serial)
    {
        return entry.known && entry.serial == serial;
    }
}

juce::String PresetTypeCache::typeOf (const juce::ValueTree& state, juce::uint64 librarySerial)
{
    PresetTags tags;
    {
        const juce::ScopedLock sl (lock);
        if (! holds (own, librarySerial))
        {
            auto& last = lastComputed();
            const juce::ScopedLock sharedLock (last.lock);
            if (! holds (last.entry, librarySerial))
                last.entry = { true, librarySerial, analysePresetTags (state) };

            own = last.entry;
        }
        tags = own.laneTags;
    }

    tags.sequencer = readSequencerTag (state);
    return presetTypeOf (tags);
}
