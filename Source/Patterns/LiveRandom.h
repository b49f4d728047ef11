#pragma once

#include "Patterns/VolumePattern.h"

#include <cstdint>

// 48-bit linear congruential generator behind live-random variations; its draw
// sequence is part of what makes a variation reproducible.
class LiveRandomGenerator
{
public:
    explicit LiveRandomGenerator (uint64_t initialState) noexcept;

    // One step; the upper 32 of the 48 state bits.
    uint32_t next32() noexcept;

    // One step as a uniform value in 0..0.9999999.
    float nextFloat() noexcept;

    uint64_t getState() const noexcept { return state; }

private:
    uint64_t state;
};

// Up to 48 candidate values on the stack; adding to a full list does nothing.
class CandidateList
{
public:
    static constexpr int capacity = 48;

    void add (float value) noexcept;
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    float operator[] (int index) const noexcept { return values[index]; }

    // One draw; only for a non-empty list.
    float pick (LiveRandomGenerator& generator) const noexcept;

private:
    float values[capacity] {};
    int count = 0;
};

// The semitone scale for a pitchIntervals mode: 1 major, 2 natural minor,
// 3 major pentatonic, anything else chromatic.
struct PitchScale
{
    const int* notes;
    int count;
};

PitchScale liveRandomPitchScale (int pitchIntervals) noexcept;

// Pan positions -1, -0.5, 0, 0.5, 1 that lie within lo..hi.
CandidateList liveRandomPanCandidates (float lo, float hi) noexcept;

// Scale notes in the octaves below, at and above 0 that lie within lo..hi and
// at most 7 semitones from the previous pitch.
CandidateList liveRandomPitchCandidates (float lo, float hi, float previous, int pitchIntervals) noexcept;

// lo + range x 1/8, 1/4, 3/8, 1/2, 3/4, 1 clamped to lo..hi, keeping those above lo.
CandidateList liveRandomTimeCandidates (float lo, float hi) noexcept;

// One step's new value for a lane, drawn within lo..hi (not yet clamped).
// previousPitch carries the pitch lane's last value from step to step. A lane
// without candidates takes its fallback value without drawing.
float drawLiveRandomValue (int lane, float lo, float hi, float& previousPitch, int pitchIntervals,
                           LiveRandomGenerator& generator) noexcept;

// Starting state of one lane's generator for a seed, bar, slot and lane.
uint32_t liveRandomHash (uint32_t seed, int bar, int slot, int lane) noexcept;

// The pattern with the enabled lanes of its unlocked steps redrawn within each
// lane's bounds. The same pattern, bar, seed and slot always give the same
// result; the pattern's own non-zero seed takes the place of instanceSeed.
VolumePattern generateLiveRandomPattern (const VolumePattern& pattern, int bar, uint32_t instanceSeed, int slot);

// Bars left until a slot with this interval changes, for the countdown display:
// the interval before the transport has a bar, 0 in the last 3 % of the bar
// before a change.
int barsUntilLiveChange (int intervalBars, int barIndex, float barPhase) noexcept;
