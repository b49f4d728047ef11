/*
 * Narrows a preset list to what the browser shows and maps tabs and filters to their texts.
 * filterPresets runs passesPresetFilter on each entry, which tests tab, type, genre and search in
 * that order and stops at the first failure. No state is kept here: the caller hands in the filter
 * and the favourite test each time.
 */
#include "UI/Browser/PresetListFilter.h"

namespace
{
    bool passesSource (const PresetInfo& entry, int source, const FavoriteTest& isFavorite)
    {
        switch (source)
        {
            case PresetListFilter::factoryTab:   return entry.source == PresetSource::factory;
            // Calling an empty std::function throws, so without a favourite test this tab lists
            // nothing.
            case PresetListFilter::favoritesTab: return isFavorite != nullptr && isFavorite (entry.id);
            case PresetListFilter::userTab:      return entry.source == PresetSource::pack || entry.source == PresetSource::user;
            default:                             return false;
        }
    }

    bool matchesSearch (const PresetInfo& entry, const juce::String& text)
    {
        // Expects text already trimmed, as a space left at its end would have to match too.
        return text.isEmpty()
            || entry.name.containsIgnoreCase (text)
            || entry.displayId.containsIgnoreCase (text)
            || entry.id.containsIgnoreCase (text);
    }
}

bool passesPresetFilter (const PresetInfo& entry, const PresetListFilter& filter, const FavoriteTest& isFavorite)
{
    return passesSource (entry, filter.source, isFavorite)
        && (filter.type.isEmpty() || entry.type.equalsIgnoreCase (filter.type))
        && (filter.genre.isEmpty() || entry.pack.equalsIgnoreCase (filter.genre))
        && matchesSearch (entry, filter.search.trim());
}

juce::Array<PresetInfo> filterPresets (const juce::Array<PresetInfo>& all, const PresetListFilter& filter,
                                       const FavoriteTest& isFavorite)
{
    auto trimmed = filter;
    // passesPresetFilter trims again, which changes nothing here but keeps it correct when called
    // with raw text.
    trimmed.search = filter.search.trim();

    juce::Array<PresetInfo> result;
    for (const auto& entry : all)
        if (passesPresetFilter (entry, trimmed, isFavorite))
            result.add (entry);

    return result;
}

juce::StringArray collectGenreNames (const juce::Array<PresetInfo>& all)
{
    juce::StringArray names;

    for (const auto& entry : all)
    {
        const auto& pack = entry.pack;
        if (entry.source != PresetSource::factory || pack.isEmpty() || pack.equalsIgnoreCase ("Factory")
            || pack.equalsIgnoreCase ("User") || pack.equalsIgnoreCase ("All"))
            continue;

        // This comparison minds the letter case, so "Bass" and "bass" both stay in the list, while
        // passesPresetFilter lets either one match entries of both.
        names.addIfNotAlreadyThere (pack);
    }

    names.sort (true);
    return names;
}

juce::String filterCaption (const juce::String& type, const juce::String& genre)
{
    // A genre hides the type: "Gate" with genre "Bass" reads "Bass", not "Volume".
    if (genre.isNotEmpty())
        return genre;
    if (type.equalsIgnoreCase ("Gate"))
        return "Volume";
    if (type.equalsIgnoreCase ("Phrase"))
        return "Sequencer";
    if (type.isEmpty())
        return "All";
    return type;
}

int sourceTabFromText (const juce::String& text)
{
    // Exact match, so "user" in lower case gives the factory tab.
    if (text == "Favorites")
        return PresetListFilter::favoritesTab;
    if (text == "User")
        return PresetListFilter::userTab;
    return PresetListFilter::factoryTab;
}

juce::String sourceTabText (int tab)
{
    if (tab == PresetListFilter::favoritesTab)
        return "Favorites";
    if (tab == PresetListFilter::userTab)
        return "User";
    return "Factory";
}
