#include "Presets/FactoryPresetCatalogue.h"

#include "Patterns/PatternLibrary.h"
#include "Presets/FactoryDisplayOrder.h"
#include "Presets/FactoryPresetData.h"

#include <cmath>

FactoryPreset::FactoryPreset (const char* presetName, const char* presetId, const char* presetDescription,
                              int activePatternIndex, float volume)
    : name (presetName), id (presetId), description (presetDescription), activePattern (activePatternIndex), globalVolume (volume)
{
}

bool FactoryPreset::laneDiffers (int lane, float neutral) const
{
    for (const auto& override : lanes)
    {
        if (override.lane != lane)
            continue;

        for (auto value : override.values)
            if (std::abs (value - neutral) > 1.0e-4f)
                return true;
    }

    return false;
}

void buildFactoryPresetCatalogue (FactoryPresetCatalogue& catalogue)
{
    std::vector<FactoryPreset> recipes;

    {
        const PatternLibrary library;
        recipes = createFactoryPresetRecipes (library);
    }

    for (const auto& recipe : recipes)
    {
        catalogue.names.add (juce::String::fromUTF8 (recipe.name));
        catalogue.ids.add (juce::String::fromUTF8 (recipe.id));
    }

    catalogue.presets = std::move (recipes);
    assignFactoryDisplayOrder (catalogue);
}

FactoryPresetCatalogue& getFactoryPresetCatalogue()
{
    // A function-local static: its initialisation runs once, later and concurrent
    // callers wait for it, and an exception leaves it to be retried by the next call.
    static FactoryPresetCatalogue catalogue = []
    {
        // JUCE counts live value trees in a static made by the first tree. Making one here
        // constructs that counter before, and so destroys it after, the cached state trees;
        // otherwise debug builds report them as leaked at exit.
        const juce::ValueTree leakCounterFirst ("FactoryPresetCatalogue");

        FactoryPresetCatalogue built;
        buildFactoryPresetCatalogue (built);
        return built;
    }();

    return catalogue;
}
