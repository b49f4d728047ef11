#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Where a preset comes from; stored as a 32-bit int.
enum class PresetSource : int32_t
{
    factory = 0,
    pack = 1,
    user = 2
};

// "factory", "pack", and "user" for every other value.
juce::String presetSourceToString (PresetSource source);

// Exactly "factory" or "pack" (case-sensitive); any other text reads as user.
PresetSource presetSourceFromString (const juce::String& text);
