#include "Processor/LibraryXmlCache.h"

namespace
{
    struct SharedEntry
    {
        juce::CriticalSection lock;
        LibraryXmlCache::Entry entry;
    };

    SharedEntry& lastWritten()
    {
        static SharedEntry last;
        return last;
    }

    bool holds (const LibraryXmlCache::Entry& entry, juce::uint64 serial)
    {
        return entry.known && entry.serial == serial;
    }

    juce::String writeText (const juce::ValueTree& libraryNode)
    {
        const auto xml = libraryNode.createXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    }
}

juce::String LibraryXmlCache::textOf (const juce::ValueTree& libraryNode, juce::uint64 librarySerial)
{
    const juce::ScopedLock sl (lock);
    if (! holds (own, librarySerial))
    {
        auto& last = lastWritten();
        const juce::ScopedLock sharedLock (last.lock);
        if (! holds (last.entry, librarySerial))
            last.entry = { true, librarySerial, writeText (libraryNode) };

        own = last.entry;
    }

    return own.text;
}
