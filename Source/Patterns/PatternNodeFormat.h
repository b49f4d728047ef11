#pragma once

#include "Patterns/VolumePattern.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <bitset>
#include <optional>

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

    // The six lanes of a "Pattern" node (PatternLanes order) as
    // VolumePattern::fromValueTree reads them, without the rest of the
    // pattern: each as long as the volume lane (at most 32 steps), clamped.
    // Only the `wanted` lanes and the volume lane, which gives the length,
    // are read; the others are left empty. False, the lanes unspecified, when
    // that would give an invalid pattern.
    using LaneArrays = std::array<juce::Array<float>, PatternLanes::count>;
    using LaneSet = std::bitset<PatternLanes::count>;
    constexpr LaneSet allLanes { (1ull << PatternLanes::count) - 1 };
    bool readLanes (const juce::ValueTree& patternNode, LaneArrays& lanes, LaneSet wanted = allLanes);

    // By slot, the valid pattern that the slot's chosen "Pattern" child gives;
    // none where there is no such child or pattern.
    using LibraryPatterns = std::array<std::optional<VolumePattern>, 32>;
    LibraryPatterns readLibraryPatterns (const juce::ValueTree& libraryNode);

    // Stores every slot that readLibraryPatterns gives a pattern for; other
    // slots keep what they hold. Returns the number of slots stored.
    int storeLibraryPatterns (const LibraryPatterns& patterns, PatternLibrary& library);
    int readLibrary (const juce::ValueTree& libraryNode, PatternLibrary& library);
}
