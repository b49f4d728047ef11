#include "Presets/PresetListCheck.h"

#include "Presets/PresetManager.h"

PresetListCheck::PresetListCheck (PresetManager& s)
    : juce::Thread ("Preset list check"), store (s)
{
}

PresetListCheck::~PresetListCheck()
{
    signalThreadShouldExit();
    notify();
    // A scan under way stops at its next file (PresetScanCache::factsOf).
    stopThread (-1);
}

void PresetListCheck::request()
{
    requested.store (true);

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    notify();
}

void PresetListCheck::run()
{
    while (! threadShouldExit())
    {
        if (! requested.exchange (false))
        {
            wait (-1);
            continue;
        }

        store.getAllPresets();
    }
}
