#include "Processor/LibraryXmlCache.h"

juce::String LibraryXmlCache::textOf (const juce::ValueTree& libraryNode, juce::uint64 librarySerial)
{
    return texts.get (librarySerial, [&libraryNode]
    {
        const auto xml = libraryNode.createXml();
        return xml != nullptr ? xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) : juce::String();
    });
}
