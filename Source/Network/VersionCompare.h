#pragma once

#include <juce_core/juce_core.h>

// Compares two dotted version texts part by part: -1 when a is lower, 0 when
// equal, 1 when higher. A part's number is its first run of decimal digits
// (32-bit, a longer run reads as the largest value); a part without digits or
// a missing part counts 0. So "1.0.60 Beta" equals "1.0.60" and "1.0.60.0",
// and "v2" counts as 2.
int compareVersions (const juce::String& a, const juce::String& b);
