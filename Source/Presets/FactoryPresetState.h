#pragma once

#include "Patterns/LiveRandomConfig.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

struct FactoryPreset;
class PatternLibrary;

// The full preset state tree of a factory recipe: root properties, the preset
// parameters and the default pattern library with the recipe's lane overrides and
// live-random settings applied. Reads only the factory patterns of `library`.
juce::ValueTree createFactoryPresetState (const FactoryPreset& preset, const juce::String& pack,
                                          const PatternLibrary& library, int displayOrder,
                                          const juce::String& displayId);

// Replaces one lane of the pattern node whose "index" is patternIndex; leaves the tree
// unchanged when there is no such well-formed node or `values` does not match its length.
void writePresetPatternLane (juce::ValueTree state, int patternIndex, int lane, const juce::Array<float>& values);

// Replaces the live-random settings of that pattern node (and clears its lock flag);
// leaves the tree unchanged when there is no such well-formed node.
void writePresetPatternLiveRandom (juce::ValueTree state, int patternIndex, const LiveRandomConfig& config);

// A copy of a tree that shares nothing with it, array properties included
// (ValueTree::createCopy keeps array values shared between the copies); its
// direct children of leftOutChildType, if one is given, are left out.
juce::ValueTree createDetachedCopy (const juce::ValueTree& source, const juce::Identifier& leftOutChildType = {});
