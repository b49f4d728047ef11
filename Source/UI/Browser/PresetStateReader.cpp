/*
 * Moves preset file reads to a low priority thread through two one-place slots guarded by one
 * lock. request fills the wanted slot and wakes run, which reads the file and fills the read slot;
 * handleAsyncUpdate then empties that on the message thread and calls onRead. A newer entry
 * overwrites one not yet taken.
 */
#include "UI/Browser/PresetStateReader.h"

#include "Presets/PresetManager.h"

#include <utility>

PresetStateReader::PresetStateReader (PresetManager& s, Delivery delivery)
    : juce::Thread ("Preset state"), store (s), onRead (std::move (delivery))
{
}

PresetStateReader::~PresetStateReader()
{
    signalThreadShouldExit();
    notify();
    // Waits without limit, so run cannot touch members being destroyed. The update is cancelled
    // only afterwards, when the thread can no longer trigger another.
    stopThread (-1);
    cancelPendingUpdate();
}

void PresetStateReader::request (const PresetInfo& preset)
{
    {
        const juce::ScopedLock sl (lock);
        wanted = preset;
        hasWanted = true;
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    // Comes after hasWanted is set. If run has not reached its wait yet, the signal is kept and
    // that wait returns at once.
    notify();
}

void PresetStateReader::run()
{
    while (! threadShouldExit())
    {
        PresetInfo preset;
        bool found = false;
        {
            const juce::ScopedLock sl (lock);
            if (std::exchange (hasWanted, false))
            {
                preset = std::move (wanted);
                found = true;
            }
        }

        if (! found)
        {
            wait (-1);
            continue;
        }

        // Read outside the lock, so request never waits for the disk.
        const juce::File file (preset.file);
        juce::ValueTree state;
        const bool read = preset.file.isNotEmpty()
                          && (preset.source == PresetSource::pack ? store.readPackPresetFile (file, state)
                                                                  : store.readUserPresetFile (file, state))
                          && state.isValid();

        {
            const juce::ScopedLock sl (lock);
            readFile = preset.file;
            // A failed read is delivered as well, as an invalid tree.
            readState = read ? state : juce::ValueTree();
            hasRead = true;
        }

        triggerAsyncUpdate();
    }
}

void PresetStateReader::handleAsyncUpdate()
{
    juce::String file;
    juce::ValueTree state;

    {
        const juce::ScopedLock sl (lock);
        if (! std::exchange (hasRead, false))
            return;

        file = std::move (readFile);
        state = std::move (readState);
    }

    // Called with the lock released, so a slow receiver does not hold up run or its next result.
    if (onRead != nullptr)
        onRead (file, state);
}
