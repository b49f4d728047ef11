#include "Processor/LibraryXmlCache.h"

juce::String LibraryXmlCache::textOf (const juce::ValueTree& libraryNode, juce::uint64 libraryRevision)
{
    const juce::ScopedLock sl (lock);
    if (! known || revision != libraryRevision)
    {
        const auto xml = libraryNode.createXml();
        text = xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
        revision = libraryRevision;
        known = true;
    }

    return text;
}
