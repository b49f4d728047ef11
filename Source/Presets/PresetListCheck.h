#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

class PresetManager;

// Builds a store's preset list on a thread of its own when asked, so that the
// store checks the current preset against it (PresetManager::getAllPresets):
// a preset restored from a state is looked up in the list whether an editor
// is open or not, and neither the host's thread nor the message thread walks
// the preset folders for it. Requests made while a listing runs are merged
// into one more.
class PresetListCheck : private juce::Thread
{
public:
    explicit PresetListCheck (PresetManager& store);
    ~PresetListCheck() override;

    // Any thread but the audio thread.
    void request();

private:
    void run() override;

    PresetManager& store;
    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (PresetListCheck)
};
