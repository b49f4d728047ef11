#pragma once

#include "Shared/SerialCache.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The single-line XML text of a "PatternLibrary" node, kept for the node's
// serial (PatternLibrary::toValueTree), in the cache and process-wide for the
// next instance: the 32 patterns are most of a saved state, and hosts ask for
// the state often. Any thread.
class LibraryXmlCache
{
public:
    // The node's text as XmlElement writes it inside a single-line document.
    juce::String textOf (const juce::ValueTree& libraryNode, juce::uint64 librarySerial);

private:
    SerialCache<juce::String, LibraryXmlCache> texts;
};
