#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include "Presets/PlainXmlTree.h"

#include <memory>

// The one reader for XML that comes from outside the process: preset files,
// pack files and the host's state blob. JUCE's parser expands entities, reads
// files named by SYSTEM entities, recurses once per nesting level and accepts
// some malformed text, so every document is checked before and after parsing.
namespace SafeXml
{
    // A real preset is about 70 KB; anything far larger is refused unread.
    inline constexpr juce::int64 maxDocumentBytes = 4 * 1024 * 1024;

    // The state and preset format nests three levels (PARAMETERS, PatternLibrary,
    // Pattern); the limit leaves room for a few unknown children.
    inline constexpr int maxElementDepth = 8;

    // Our elements carry about 30 attributes. JUCE looks properties up one by
    // one, so each element's count bounds the cost of every tree operation.
    inline constexpr int maxAttributesPerElement = 256;

    // Element and attribute names in all; a state holds about 1,000. Each new
    // name goes into JUCE's global string pool, a sorted array, so an
    // unbounded count of distinct names costs quadratic time.
    inline constexpr int maxNamesPerDocument = 16384;

    // Null unless the bytes are valid UTF-8 (an optional byte-order mark is
    // skipped) without zero bytes (trailing ones are ignored), at most
    // maxDocumentBytes long, free of any DOCTYPE, ENTITY or other "<!"
    // declaration and of "<?" processing instructions within the root element,
    // its tags of ASCII names and name="value" pairs, its "&" references XML's
    // five named ones or numeric ones, no markup after the root element,
    // nested at most maxElementDepth levels, within the attribute and name
    // counts above, free of repeated attributes, and parsed by JUCE without
    // any error.
    std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes);
    std::unique_ptr<juce::XmlElement> parse (const juce::String& text);

    // Reads a regular file (or a link to one) of at most maxDocumentBytes and
    // parses it as above, never waiting on a pipe. As JUCE reads a file, one
    // that begins with a UTF-16 byte-order mark is decoded to UTF-8 first, and
    // comments and processing instructions may follow its root element. Null
    // for a missing file, a folder, a pipe or device, or a refused document.
    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file);

    // readFile turned into a value tree (attributes become text properties);
    // an invalid tree when the file was refused. Files in the form this
    // plug-in writes are built into the tree directly (PlainXmlTree), which
    // gives the same tree and lets several threads read at once.
    juce::ValueTree readValueTree (const juce::File& file);

    // As readValueTree, with only the attributes `keep` takes.
    juce::ValueTree readValueTree (const juce::File& file, PlainXmlTree::KeepAttribute keep);
}
