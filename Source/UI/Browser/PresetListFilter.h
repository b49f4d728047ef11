#pragma once

#include "Presets/PresetInfo.h"

#include <juce_core/juce_core.h>

#include <functional>

// Which presets the browser's list shows: the tab of the source switch, one
// type or one genre from the filter column, and the search text.
struct PresetListFilter
{
    enum Tab
    {
        factoryTab = 0,
        favoritesTab = 1,
        userTab = 2
    };

    int source = factoryTab;
    juce::String type;   // a store type ("Gate" … "Phrase"); empty = any
    juce::String genre;  // a factory pack; empty = any
    juce::String search; // matched, trimmed and ignoring case, in the name, display id or id
};

using FavoriteTest = std::function<bool (const juce::String& id)>;

bool passesPresetFilter (const PresetInfo& entry, const PresetListFilter& filter, const FavoriteTest& isFavorite);

// The entries that pass, in their order.
juce::Array<PresetInfo> filterPresets (const juce::Array<PresetInfo>& all, const PresetListFilter& filter,
                                       const FavoriteTest& isFavorite);

// The packs of the factory entries, each text once, sorted ignoring case;
// never empty, "Factory", "User" or "All" in any letter case.
juce::StringArray collectGenreNames (const juce::Array<PresetInfo>& all);

// What the filter column shows as selected: the genre, else the label of the
// type ("Volume" for "Gate", "Sequencer" for "Phrase", "All" for none).
juce::String filterCaption (const juce::String& type, const juce::String& genre);

// The tab of a source-switch segment text, and back; unknown texts mean Factory.
int sourceTabFromText (const juce::String& text);
juce::String sourceTabText (int tab);
