#pragma once

#include "Shared/RequestedWorkThread.h"

class PresetManager;

// Builds a store's preset list on a thread of its own when asked, so that the
// store checks the current preset against it (PresetManager::getAllPresets):
// a preset restored from a state is looked up in the list whether an editor
// is open or not, and neither the host's thread nor the message thread walks
// the preset folders for it. Requests made while a listing runs are merged
// into one more.
class PresetListCheck : public RequestedWorkThread
{
public:
    explicit PresetListCheck (PresetManager& store);
    ~PresetListCheck() override;

private:
    void work() override;

    PresetManager& store;

    JUCE_DECLARE_NON_COPYABLE (PresetListCheck)
};
