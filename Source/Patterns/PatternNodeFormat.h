#pragma once

#include "Patterns/VolumePattern.h"

#include <juce_data_structures/juce_data_structures.h>

class PatternLibrary;

// The "PatternLibrary" node: 32 "Pattern" children (see VolumePattern::toValueTree)
// each carrying its slot as "index".
namespace PatternNodeFormat
{
    // A new "PatternLibrary" node (version 1, numPatterns) with one child per pattern, slot 0 first.
    juce::ValueTree writeLibrary (const VolumePattern* patterns, int count);

    // The child that fills slot: the first whose "index" is slot, else the child at
    // position slot; an invalid tree when there is neither.
    juce::ValueTree chooseLibraryChild (const juce::ValueTree& libraryNode, int slot);

    // Stores every slot whose chosen child is a "Pattern" node giving a valid pattern;
    // other slots keep what they hold. Returns the number of slots stored.
    int readLibrary (const juce::ValueTree& libraryNode, PatternLibrary& library);
}
