/*
 * Gives each factory preset its place in the display list and turns that place into text.
 * assignFactoryDisplayOrder walks the records once, filling the tag columns and building one sort
 * key per record, then sorts the keys and writes the ranks back by catalogue index. It needs the
 * catalogue's presets, names and ids in place, index for index. The two state readers work apart
 * from the sort and take a stored order or id from a value tree.
 */
#include "Presets/FactoryDisplayOrder.h"

#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/PresetTags.h"
#include "Shared/ParameterIds.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

int factoryCategoryOrder (const juce::String& id)
{
    // Only this id is matched as a whole and in any letter case; rank 0 puts it first among
    // presets with equal tag bits.
    if (id.equalsIgnoreCase ("factory.default"))
        return 0;

    // Every prefix ends in ".": "factory.seq_pan." is not inside "factory.seq.", nor
    // "factory.hybrid_max." inside "factory.hybrid.". Letter case must match exactly.
    static const std::pair<const char*, int> prefixRanks[] = {
        { "factory.basic.", 1 },      { "factory.volume.", 1 },
        { "factory.trance.", 2 },     { "factory.basic_extra.", 2 },
        { "factory.pan.", 3 },
        { "factory.seq.", 4 },        { "factory.sequencer.", 4 },
        { "factory.seq_pan.", 5 },
        { "factory.pitch.", 6 },
        { "factory.width.", 7 },
        { "factory.seq_width.", 8 },
        { "factory.pan_width.", 9 },
        { "factory.hybrid.", 10 },
        { "factory.hybrid_max.", 11 },
        { "factory.time.", 12 },
        { "factory.grain.", 13 },
        { "factory.live.", 14 },
    };

    for (const auto& [prefix, rank] : prefixRanks)
        if (id.startsWith (prefix))
            return rank;

    // Unknown ids sort after the known categories, again only within equal tag bits.
    return std::numeric_limits<int>::max();
}

int factoryPatternSum (const FactoryPreset& preset)
{
    if (! preset.sequencerEnabled)
        return preset.activePattern;

    int sum = 0;

    // A pattern counts each time the chain names it: { 1, 3, 4, 3, 1, 3, 5, 3 } gives 23.
    for (auto step : preset.sequencerSteps)
        sum += step;

    return sum;
}

bool compareFactorySortKeys (const FactorySortKey& a, const FactorySortKey& b)
{
    if (a.tagBits != b.tagBits)
        return a.tagBits < b.tagBits;

    if (a.categoryOrder != b.categoryOrder)
        return a.categoryOrder < b.categoryOrder;

    if (a.patternSum != b.patternSum)
        return a.patternSum < b.patternSum;

    return a.name.compareIgnoreCase (b.name) < 0;
}

void assignFactoryDisplayOrder (FactoryPresetCatalogue& catalogue)
{
    // The columns are appended to below, so old entries must go first to keep position equal to
    // catalogue index.
    catalogue.sequencerTags.clear();
    catalogue.panTags.clear();
    catalogue.widthTags.clear();
    catalogue.pitchTags.clear();
    catalogue.timeTags.clear();
    catalogue.grainTags.clear();

    const int count = static_cast<int> (catalogue.presets.size());
    std::vector<FactorySortKey> keys;
    keys.reserve ((size_t) count);

    for (int i = 0; i < count; ++i)
    {
        const auto& preset = catalogue.presets[(size_t) i];
        const auto tags = computeFactoryPresetTags (preset);

        catalogue.sequencerTags.add (tags.sequencer);
        catalogue.panTags.add (tags.pan);
        catalogue.widthTags.add (tags.width);
        catalogue.pitchTags.add (tags.pitch);
        catalogue.timeTags.add (tags.time);
        catalogue.grainTags.add (tags.grain);

        keys.push_back ({ i, packPresetTagBits (tags), factoryCategoryOrder (catalogue.ids[i]),
                          factoryPatternSum (preset), catalogue.names[i] });
    }

    // Full ties, such as names that differ only in case, keep catalogue order, as the keys were
    // pushed by index.
    std::stable_sort (keys.begin(), keys.end(), compareFactorySortKeys);

    // Inverts the sorted list: if record 5 sorts first, the key at rank 0 has index 5 and
    // orderOfIndex at 5 becomes 0.
    std::vector<int> orderOfIndex ((size_t) count, -1);

    for (int rank = 0; rank < count; ++rank)
        orderOfIndex[(size_t) keys[(size_t) rank].index] = rank;

    catalogue.displayOrders.clearQuick();
    catalogue.displayIds.clearQuick();

    for (int i = 0; i < count; ++i)
    {
        catalogue.displayOrders.add (orderOfIndex[(size_t) i]);
        catalogue.displayIds.add (displayIdFromOrder (orderOfIndex[(size_t) i]));
    }
}

int getPresetDisplayOrder (const juce::ValueTree& state)
{
    static const juce::Identifier key { PresetKeys::presetDisplayOrder };
    // Without the -1 a missing property would convert to 0, a valid first place.
    const auto property = state.getProperty (key, -1);
    return normalizeDisplayOrder (static_cast<int> (property));
}

juce::String getPresetDisplayId (const juce::ValueTree& state)
{
    static const juce::Identifier key { PresetKeys::presetDisplayId };
    return state.getProperty (key).toString();
}

int normalizeDisplayOrder (int order) noexcept
{
    return order < 0 ? -1 : order;
}

juce::String displayIdFromOrder (int order)
{
    return order < 0 ? juce::String() : juce::String (order);
}
