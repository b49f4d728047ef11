/*
 * Runs two threads against one PresetManager, one merging, setting and reloading while the other
 * stars ids and reads the current preset, then checks that no id was lost in memory or on disk.
 */
#include "Presets/PresetManager.h"

#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <thread>

// The message thread and a host thread restoring state use one store at once.
TEST (FavoritesStress, CallsFromTwoThreadsStayConsistent)
{
    TemporaryDataRoot data;
    PresetManager manager;

    std::thread host ([&manager]
    {
        for (int i = 0; i < 40; ++i)
        {
            manager.mergeFavoritesCsv ("host." + juce::String (i));
            manager.setCurrentPreset ("Host", PresetSource::user, i, "id", " " + juce::String (i) + " ");
            juce::ignoreUnused (manager.getFavoritesCsv(), manager.reloadFavorites (false));
        }
    });

    for (int i = 0; i < 40; ++i)
    {
        manager.setFavorite ("ui." + juce::String (i), true);
        const auto current = manager.getCurrentPreset();
        EXPECT_EQ (current.displayId, current.displayId.trim());
    }

    // Join before counting: 40 "host." ids plus 40 "ui." ids make the 80 expected below.
    host.join();

    const auto favourites = manager.getFavorites();
    EXPECT_EQ (favourites.size(), 80);
    PresetManager reader;
    EXPECT_EQ (reader.getFavorites().size(), 80);
}
