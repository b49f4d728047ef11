#pragma once

#include <juce_data_structures/juce_data_structures.h>

// ValueTree::isEquivalentTo for trees that may hold text from outside (preset
// files, saved state). JUCE compares a double with text by reading the text
// as a number, and its reading of an exponent overflows an int on text such
// as "1e99999999999". Here that text is read with readNumberText; every other
// comparison is JUCE's own.
bool equivalentTrees (const juce::ValueTree& a, const juce::ValueTree& b);
