#include "Presets/PresetListCheck.h"

#include "Presets/PresetManager.h"

PresetListCheck::PresetListCheck (PresetManager& s)
    : RequestedWorkThread ("Preset list check"), store (s)
{
}

PresetListCheck::~PresetListCheck()
{
    // A scan under way stops at its next file (PresetScanCache::factsOf).
    stopWork();
}

void PresetListCheck::work()
{
    store.getAllPresets();
}
