#pragma once

#include <juce_core/juce_core.h>

inline constexpr int presetNameMaxChars = 30;
inline constexpr int packNameMaxChars = 24;

// The text without white space at both ends, cut to its first maxChars
// characters (code points, never half a multi-byte character).
juce::String limitPresetName (const juce::String& text, int maxChars);
