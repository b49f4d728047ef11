#pragma once

#include <cstdint>

// One grain of the grain engine's fixed pool. Positions are 32.32 fixed point in
// the same sample count as the engine's write counter, so the integer part
// indexes the ring after masking and wraps harmlessly.
struct GrainVoice
{
    bool active = false;
    uint64_t readPosition = 0;
    uint64_t increment = 0;
    float windowPhase = 0.0f;
    float windowStep = 0.0f;
    int32_t remaining = 0;
    float gainLeft = 0.0f;
    float gainRight = 0.0f;
    float fade = 0.0f;
    float fadeStep = 0.0f;
    float rate = 1.0f;
    uint32_t serial = 0;
};
