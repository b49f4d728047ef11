#include "UI/Browser/PresetBrowser.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetListFilter.h"

void PresetBrowser::requestLoadPreset (const PresetInfo& entry, bool closeAfterLoad, bool force)
{
    // The quick mark may stand for a change that has been taken back since:
    // the question is asked only when the state still differs.
    if (currentPresetEdited.load() && isLoadSettled())
        updateEditedFlag (createLiveState());

    const bool edited = currentPresetEdited.load();
    const bool isCurrent = hasCurrentPreset.load() && isSamePreset (entry, currentPreset);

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

bool PresetBrowser::loadIntoProcessor (const PresetInfo& entry)
{
    return processor.loadPreset (entry);
}

bool PresetBrowser::loadPreset (const PresetInfo& entry)
{
    if (! loadIntoProcessor (entry))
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
    {
        browser->settledGeneration = generation;
        browser->rebaselineAfterLoad (adoptLiveState);
    }
}

void PresetBrowser::showLoadFailed()
{
    showAlert ("Load Failed", "The preset could not be loaded. The file may be missing or unreadable.");
    refreshPresetListInBackground();
    refreshList();
}

bool PresetBrowser::toggleFavorite (int row)
{
    if (! juce::isPositiveAndBelow (row, visiblePresets.size()) || ! isFavoritablePresetId (visiblePresets[row].id))
        return false;

    const auto id = visiblePresets[row].id.trim();
    if (id.isEmpty() || id.equalsIgnoreCase (defaultPresetId))
        return false;

    // A star the file does not hold would be gone at the next start: the store
    // keeps its list as the file has it, and the user hears of it.
    auto& store = processor.getPresetManager();
    if (! store.setFavorite (id, ! store.isFavorite (id)))
    {
        repaintRow (row);
        showAlert ("Favorites Not Saved", "Could not save the favorites. Check file permissions and try again.");
        return true;
    }

    if (sourceFilter == PresetListFilter::favoritesTab)
    {
        applyFilters();
        refreshList();
    }
    else
    {
        repaintRow (row);
    }
    // The star under the pointer now does the opposite: its help says so at once.
    updateListTooltip();

    // Said once: the store hands the kept file over only once.
    const auto kept = store.takeSetAsideFavoritesFile();
    if (kept != juce::File())
        showAlert ("Favorites File Replaced",
                   "The favorites file could not be read. It was kept as \"" + kept.getFileName()
                       + "\", and a new one was started with the favorites that could be recovered.");
    return true;
}

void PresetBrowser::loadRandomFactoryPreset()
{
    auto& store = processor.getPresetManager();
    const auto n = store.getNumFactoryPresets();
    if (n <= 0)
        return;

    // The store's idea of the current preset: the browser may not know it yet.
    const auto storeCurrent = store.getCurrentPreset();
    const auto current = storeCurrent.source == PresetSource::factory ? store.indexOfFactoryPreset (storeCurrent.id) : -1;
    const auto defaultIndex = store.indexOfFactoryPreset (defaultPresetId);

    juce::Array<int> candidates;
    for (int i = 0; i < n; ++i)
        if (i != current && i != defaultIndex)
            candidates.add (i);

    if (candidates.isEmpty())
        return;

    thread_local juce::Random random;
    requestLoadPreset (makeFactoryEntry (candidates[random.nextInt (candidates.size())]), false, true);
}

void PresetBrowser::loadDefaultPreset()
{
    const auto index = processor.getPresetManager().indexOfFactoryPreset (defaultPresetId);
    requestLoadPreset (makeFactoryEntry (juce::jmax (0, index)), false, true);
}

void PresetBrowser::loadAdjacentPreset (int direction)
{
    const auto step = direction > 0 ? 1 : -1;

    if (! listIsWhole)
    {
        // The list begins with the factory presets, which it always holds: a
        // step from one to its neighbour needs no more of it. Any other step
        // waits for the whole list, as do the steps after a waiting one.
        int factoryCount = 0;
        while (factoryCount < allPresets.size() && allPresets.getReference (factoryCount).source == PresetSource::factory)
            ++factoryCount;

        const auto position = adjacentPresetPosition();
        const auto target = position + step;
        if (pendingSteps != 0 || position < 0 || position >= factoryCount || target < 0 || target >= factoryCount)
        {
            pendingSteps += step;
            listLoader->request();
            return;
        }
    }

    walkPresets (step);
}

int PresetBrowser::adjacentPresetPosition() const
{
    int position = hasCurrentPreset.load() ? indexOfPreset (currentPreset) : -1;

    if (position < 0)
    {
        const auto storeCurrent = processor.getPresetManager().getCurrentPreset();
        position = findPresetEntry (allPresets, storeCurrent.source, storeCurrent.id, storeCurrent.file,
                                    storeCurrent.name, storeCurrent.index);
    }

    if (position < 0 && juce::isPositiveAndBelow (keyboardRow, visiblePresets.size()))
        position = indexOfPreset (visiblePresets.getReference (keyboardRow));

    return position;
}

void PresetBrowser::walkPresets (int steps)
{
    const auto n = allPresets.size();
    if (n == 0 || steps == 0)
        return;

    // With no known position, forward starts before the first entry and back
    // at the first, so that one step reaches the first or the last.
    auto position = adjacentPresetPosition();
    if (position < 0)
        position = steps > 0 ? -1 : 0;

    const auto target = ((position + steps) % n + n) % n;
    requestLoadPreset (allPresets[target], false, false);
}

void PresetBrowser::runPendingSteps()
{
    walkPresets (std::exchange (pendingSteps, 0));
}

int PresetBrowser::indexOfPreset (const PresetInfo& entry) const
{
    for (int i = 0; i < allPresets.size(); ++i)
        if (allPresets.getReference (i).source == entry.source && allPresets.getReference (i).id == entry.id
            && isSamePresetFile (allPresets.getReference (i).file, entry.file))
            return i;

    return -1;
}

PresetInfo PresetBrowser::makeFactoryEntry (int catalogueIndex) const
{
    auto& store = processor.getPresetManager();
    const auto state = store.getFactoryPresetState (catalogueIndex);
    const auto text = [&state] (const char* key) { return state.getProperty (key).toString(); };
    const int displayOrder = state.hasProperty (PresetKeys::presetDisplayOrder)
                                 ? (int) state.getProperty (PresetKeys::presetDisplayOrder) : -1;

    return PresetInfo (store.getFactoryPresetName (catalogueIndex), "Factory", PresetSource::factory, catalogueIndex,
                       {}, text (PresetKeys::presetId), text (PresetKeys::presetDisplayId), displayOrder,
                       false, false, false, false, false, false, text (PresetKeys::presetDescription), {});
}

bool PresetBrowser::isCurrentPresetFavorite() const
{
    return hasCurrentPreset.load() && processor.getPresetManager().isFavorite (currentPreset.id);
}

juce::String PresetBrowser::getCurrentSourceName() const
{
    if (! hasCurrentPreset.load())
        return {};

    return currentPreset.source == PresetSource::user ? "User" : "Factory";
}

juce::String PresetBrowser::getCurrentPresetDisplayName() const
{
    if (! hasCurrentPreset.load())
        return {};

    return currentPreset.name + (currentPresetEdited.load() ? " (edited)" : "");
}
