#pragma once

#include <cstdint>

// What is playing now, for the pattern editor's signal-chain view: the cell
// being heard, the pattern's step count, the global mix and the six lane
// values at that cell (gate, width, pan, pitch, time, grain).
struct SignalChainSnapshot
{
    bool valid = true;
    int32_t cellIndex = 0;
    int32_t stepCount = 16;
    float mix = 1.0f;
    float values[6] = { 1.0f, 1.0f, 0.0f, 0.0f, 0.5f, 0.0f };
};
