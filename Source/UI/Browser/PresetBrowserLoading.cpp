#include "UI/Browser/PresetBrowser.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetListFilter.h"

void PresetBrowser::requestLoadPreset (const PresetInfo& entry, bool closeAfterLoad, bool force)
{
    const bool edited = currentPresetEdited.load();
    const bool isCurrent = hasCurrentPreset.load() && entry.source == currentPreset.source
                           && currentPreset.id.isNotEmpty() && currentPreset.id == entry.id;

    if (! force && isCurrent && ! edited)
    {
        refreshList();
    }
    else if (edited)
    {
        showConfirm ("Unsaved Changes", "Current preset has unsaved changes. Load the new preset and discard changes?",
                     [this, entry, closeAfterLoad] (bool ok) { onUnsavedChangesAnswered (entry, closeAfterLoad, ok); });
        return;
    }
    else if (! loadPreset (entry))
    {
        showLoadFailed();
        return;
    }

    if (closeAfterLoad && onClose != nullptr)
        onClose();
}

void PresetBrowser::onUnsavedChangesAnswered (const PresetInfo& entry, bool closeAfterLoad, bool ok)
{
    if (! ok)
    {
        adoptLiveStateAsBaseline = false;
        refreshList();
        return;
    }

    if (! loadPreset (entry))
    {
        showLoadFailed();
        return;
    }

    if (closeAfterLoad && onClose != nullptr)
        onClose();
}

bool PresetBrowser::loadPreset (const PresetInfo& entry)
{
    if (! processor.loadPreset (entry))
    {
        adoptLiveStateAsBaseline = false;
        return false;
    }

    currentPreset = entry;
    hasCurrentPreset.exchange (true);
    copyTagsFromCurrentPreset();
    currentPresetEdited.store (false);
    refreshList();

    const auto adopt = std::exchange (adoptLiveStateAsBaseline, false);
    const auto generation = ++loadGeneration;
    juce::Component::SafePointer<PresetBrowser> safe (this);
    juce::MessageManager::callAsync ([safe, generation, adopt] { loadSettledCallback (safe, generation, adopt); });
    return true;
}

void PresetBrowser::loadSettledCallback (juce::Component::SafePointer<PresetBrowser> browser, juce::int64 generation,
                                         bool adoptLiveState)
{
    // Only the latest of several quick loads sets the baseline.
    if (browser != nullptr && browser->loadGeneration == generation)
        browser->rebaselineAfterLoad (adoptLiveState);
}

void PresetBrowser::showLoadFailed()
{
    showAlert ("Load Failed", "The preset could not be loaded. The file may be missing or unreadable.");
    reloadPresetList();
    refreshList();
}

bool PresetBrowser::toggleFavorite (int row)
{
    if (! juce::isPositiveAndBelow (row, visiblePresets.size()) || ! isFavoritablePresetId (visiblePresets[row].id))
        return false;

    const auto id = visiblePresets[row].id.trim();
    if (id.isEmpty() || id.equalsIgnoreCase (defaultPresetId))
        return false;

    auto& store = processor.getPresetManager();
    store.setFavorite (id, ! store.isFavorite (id));

    if (sourceFilter == PresetListFilter::favoritesTab)
    {
        applyFilters();
        refreshList();
    }
    else
    {
        repaintRow (row);
    }
    return true;
}

void PresetBrowser::loadAdjacentPreset (int direction)
{
    const auto count = allPresets.size();
    if (count == 0 || direction == 0)
        return;

    const auto indexOf = [this] (PresetSource source, const juce::String& id)
    {
        for (int i = 0; i < allPresets.size(); ++i)
            if (id.isNotEmpty() && allPresets[i].source == source && allPresets[i].id == id)
                return i;
        return -1;
    };

    auto from = hasCurrentPreset.load() ? indexOf (currentPreset.source, currentPreset.id) : -1;
    if (from < 0)
    {
        const auto storeCurrent = processor.getPresetManager().getCurrentPreset();
        from = indexOf (storeCurrent.source, storeCurrent.id);
    }
    if (from < 0 && juce::isPositiveAndBelow (keyboardRow, visiblePresets.size()))
        from = indexOf (visiblePresets[keyboardRow].source, visiblePresets[keyboardRow].id);

    const auto step = direction > 0 ? 1 : -1;
    const auto target = from < 0 ? (step > 0 ? 0 : count - 1) : (from + step + count) % count;
    requestLoadPreset (allPresets[target], false, false);
}

void PresetBrowser::loadDefaultPreset()
{
    for (const auto& entry : allPresets)
    {
        if (entry.source == PresetSource::factory && entry.id == defaultPresetId)
        {
            requestLoadPreset (entry, false, true);
            return;
        }
    }
}

void PresetBrowser::loadRandomFactoryPreset()
{
    // Filled in with preset navigation: a random factory preset other than the
    // current one and the default.
}
