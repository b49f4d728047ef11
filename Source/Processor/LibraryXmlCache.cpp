/*
 * Hands the cache a writer that turns the node into UTF-8 XML text through a memory stream.
 */
#include "Processor/LibraryXmlCache.h"

#include "Presets/PlainXmlWriter.h"

juce::String LibraryXmlCache::textOf (const juce::ValueTree& libraryNode, juce::uint64 librarySerial)
{
    return texts.get (librarySerial, [&libraryNode]
    {
        juce::MemoryOutputStream text;
        PlainXmlWriter::write (libraryNode, text, false);
        return text.toUTF8();
    });
}
