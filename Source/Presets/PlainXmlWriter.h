#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Writes a value tree as XML, byte for byte as JUCE writes
// tree.createXml() with XmlElement::TextFormat().singleLine(), optionally
// without the header, but without building the XmlElement copy and without
// a stream call for every character: a state is written on every save of a
// host's project and as each instance is made.
namespace PlainXmlWriter
{
    void write (const juce::ValueTree& tree, juce::MemoryOutputStream& out, bool withHeader = true);
}
