#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

struct FactoryPreset;
struct FactoryPresetCatalogue;

// The sort key of one catalogue record for the factory display order.
struct FactorySortKey
{
    int index = 0;
    int tagBits = 0;
    int categoryOrder = 0;
    int patternSum = 0;
    juce::String name;
};

// Fills the catalogue's tag columns, display orders and display ids from its records,
// names and ids: presets sort by tag bits, category, patterns used and name.
void assignFactoryDisplayOrder (FactoryPresetCatalogue& catalogue);

// Category rank of a factory id; the largest int for an id of no known category.
int factoryCategoryOrder (const juce::String& id);

// With the sequencer on, the sum of the eight step patterns; otherwise the active pattern.
int factoryPatternSum (const FactoryPreset& preset);

// Whether a sorts before b.
bool compareFactorySortKeys (const FactorySortKey& a, const FactorySortKey& b);

// "presetDisplayOrder" of a state tree; -1 when missing or negative.
int getPresetDisplayOrder (const juce::ValueTree& state);

// "presetDisplayId" of a state tree; empty when missing.
juce::String getPresetDisplayId (const juce::ValueTree& state);

// A negative display order becomes -1 (none).
int normalizeDisplayOrder (int order) noexcept;

// Decimal text of a display order; empty for none.
juce::String displayIdFromOrder (int order);
