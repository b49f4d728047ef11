#include "UI/Browser/PresetListLoader.h"

#include "Presets/PresetManager.h"

PresetListLoader::PresetListLoader (PresetManager& s, Signer sign, std::atomic<juce::uint64>& ticketCounter,
                                    std::function<void (const Result&)> loaded)
    : RequestedWorkThread ("Preset list"), store (s), signer (std::move (sign)), tickets (ticketCounter), onLoaded (std::move (loaded))
{
}

PresetListLoader::~PresetListLoader()
{
    // A scan under way stops at its next folder (findPresetFilesBelow) or
    // file (PresetScanCache::factsOf).
    stopWork();
    cancelPendingUpdate();
}

void PresetListLoader::work()
{
    Result fresh;
    fresh.ticket = ++tickets;

    // Files copied in, removed or changed by anyone else show up here. The
    // first look has nothing to compare with: it throws away a cached
    // list, but not a rebuild under way on another thread, which is as
    // fresh as this look and is waited for rather than done twice.
    const bool firstLook = ! watched;
    watched = true;
    if (folderWatch.hasChanged() && (! firstLook || store.isPresetListCached()))
        store.invalidatePresetList();

    fresh.list = store.getAllPresets();
    if (threadShouldExit())
        return;

    fresh.signature = signer (fresh.list);

    {
        const juce::ScopedLock sl (resultLock);
        result = std::move (fresh);
        resultReady = true;
    }

    triggerAsyncUpdate();
}

void PresetListLoader::handleAsyncUpdate()
{
    Result ready;

    {
        const juce::ScopedLock sl (resultLock);
        if (! resultReady)
            return;

        ready = std::move (result);
        resultReady = false;
    }

    if (onLoaded != nullptr)
        onLoaded (ready);
}
