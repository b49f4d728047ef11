#pragma once

#include "Presets/PresetInfo.h"

#include <juce_core/juce_core.h>

// Lists the preset files on disk as PresetInfo entries, accepting exactly the
// files that the preset readers accept. Reads only; changes nothing on disk.

// Pack presets at any depth below the packs folder, in case-insensitive path
// order. Symbolic links to folders are followed, except into a cycle.
juce::Array<PresetInfo> scanPackPresetFolder (const juce::File& packsFolder);

// User presets directly inside the user folder, in case-insensitive path order.
juce::Array<PresetInfo> scanUserPresetFolder (const juce::File& userFolder);

// Display order ascending with none (-1) last, ties by name ignoring case.
bool comparePresetInfoByDisplayOrder (const PresetInfo& a, const PresetInfo& b);
