#pragma once

#include "Presets/PresetInfo.h"

// How the browser tells presets apart: by source, exact (case-sensitive) id and
// file. Two pack or user presets may share an id; their files tell them apart.

inline constexpr const char* defaultPresetId = "factory.default";

// The same source, the same non-empty id and the same file.
bool isSamePreset (const PresetInfo& a, const PresetInfo& b);

// Not empty and not exactly "factory.default": such rows show a star.
bool isFavoritablePresetId (const juce::String& id);
