#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

// The single-line XML text of the "PatternLibrary" node, kept for the library
// revision it was written at: the 32 patterns are most of a saved state, and
// hosts ask for the state often. Any thread.
class LibraryXmlCache
{
public:
    // The node's text as XmlElement writes it inside a single-line document;
    // libraryRevision names the revision the node shows.
    juce::String textOf (const juce::ValueTree& libraryNode, juce::uint64 libraryRevision);

private:
    juce::CriticalSection lock;
    bool known = false;
    juce::uint64 revision = 0;
    juce::String text;
};
