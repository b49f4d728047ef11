#pragma once

#include "Presets/PresetInfo.h"

// How the browser tells presets apart: by source and exact, case-sensitive id.

inline constexpr const char* defaultPresetId = "factory.default";

// The same source and the same non-empty id.
bool isSamePreset (const PresetInfo& a, const PresetInfo& b);

// Not empty and not exactly "factory.default": such rows show a star.
bool isFavoritablePresetId (const juce::String& id);
