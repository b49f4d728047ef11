#pragma once

#include "Presets/PresetInfo.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

class PresetManager;

// Reads a user or pack preset's file on a thread of its own, so that the
// message thread never reads a preset file to open the editor: the state of
// the newest request (invalid when the file could not be read) goes to onRead
// on the message thread, with the file it came from. Requests made while a
// read runs leave only the newest to read next.
class PresetStateReader : private juce::Thread,
                          private juce::AsyncUpdater
{
public:
    using Delivery = std::function<void (const juce::String& file, const juce::ValueTree& state)>;

    PresetStateReader (PresetManager& store, Delivery onRead);
    ~PresetStateReader() override;

    // Message thread.
    void request (const PresetInfo& preset);

private:
    void run() override;
    void handleAsyncUpdate() override;

    PresetManager& store;
    Delivery onRead;

    juce::CriticalSection lock;
    PresetInfo wanted;
    bool hasWanted = false;
    juce::String readFile;
    juce::ValueTree readState;
    bool hasRead = false;

    JUCE_DECLARE_NON_COPYABLE (PresetStateReader)
};
