#pragma once

#include <juce_core/juce_core.h>

// The 32 factory patterns as written: display names, and each slot's volume lane
// before the library doubles the 16-step cells of slots 17 to 32.
namespace FactoryPatterns
{
    inline constexpr int count = 32;

    // The volume lane of factory pattern index (0..31): 16 values, or 32 for
    // slots 25 to 30. Empty for any other index.
    juce::Array<float> volumeCell (int index);
}

// The display name of slot index 0..31 ("FLAT" .. "LAST BEAT FILL"); "" for any other index.
const char* factoryPatternName (int index);
