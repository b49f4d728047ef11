#pragma once

#include "Presets/PresetFolderWatch.h"
#include "Presets/PresetInfo.h"
#include "Shared/RequestedWorkThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

class PresetManager;

// Builds the store's preset list on a thread of its own, so that the message
// thread never walks the preset folders or reads a preset file to show the
// browser: each request rescans (when files changed on disk) and hands the
// list and its signature to onLoaded on the message thread. Requests made
// while a scan runs are merged into one more scan.
class PresetListLoader : public RequestedWorkThread,
                         private juce::AsyncUpdater
{
public:
    struct Result
    {
        juce::Array<PresetInfo> list;
        juce::String signature;
        juce::uint64 ticket = 0; // from the ticket counter when the scan began
    };

    using Signer = std::function<juce::String (const juce::Array<PresetInfo>&)>;

    // signer runs on the loader's thread. tickets is shared with whoever else
    // adopts lists, so that a list older than one already shown can be told.
    PresetListLoader (PresetManager& store, Signer signer, std::atomic<juce::uint64>& tickets,
                      std::function<void (const Result&)> onLoaded);
    ~PresetListLoader() override;

private:
    void work() override;
    void handleAsyncUpdate() override;

    PresetManager& store;
    Signer signer;
    std::atomic<juce::uint64>& tickets;
    std::function<void (const Result&)> onLoaded;

    // Used on the loader's thread only.
    PresetFolderWatch folderWatch;
    bool watched = false;

    juce::CriticalSection resultLock;
    Result result;
    bool resultReady = false;

    JUCE_DECLARE_NON_COPYABLE (PresetListLoader)
};
