#pragma once

#include "Patterns/LiveRandomConfig.h"
#include "Patterns/PatternLanes.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

// One step pattern: six lanes of per-step values, their live-random settings,
// a step count, a name and a lock flag. A plain value; holds no lock.
struct VolumePattern
{
    juce::Array<float> steps;      // volume (gate) 0..1
    juce::Array<float> widthSteps; // 0..2
    juce::Array<float> panSteps;   // -1..1
    juce::Array<float> pitchSteps; // -12..12 whole semitones
    juce::Array<float> timeSteps;  // 0..1, 0.5 neutral
    juce::Array<float> grainSteps; // 0..1
    LiveRandomConfig liveRandom;
    int32_t length = 8;
    juce::String name { "Untitled" };
    bool locked = false;

    VolumePattern();
    VolumePattern (int stepCount, const juce::String& patternName);

    VolumePattern (const VolumePattern&) = default;
    VolumePattern (VolumePattern&&) noexcept = default;
    VolumePattern& operator= (const VolumePattern&) = default;
    VolumePattern& operator= (VolumePattern&&) noexcept = default;
    ~VolumePattern() = default;

    // Lane by index in PatternLanes order.
    juce::Array<float>& getLane (int lane) noexcept;
    const juce::Array<float>& getLane (int lane) const noexcept;

    // length 1..32, volume lane not empty, every lane exactly length values.
    bool isValid() const noexcept;
    // count is 16 or 32 and length and every lane match it.
    bool isValidForCount (int count) const noexcept;

    // Same length, lane sizes and lock flag, values within 1e-4, identical live-random settings.
    bool equals (const VolumePattern& other) const;
    // Values compared after clamping to lane ranges, live-random bounds to 4 decimals,
    // factory volume locks ignored; length not compared.
    bool isEquivalentTo (const VolumePattern& other) const;
    // Different length, else the other pattern brought to this one's step count and not equivalent.
    bool differsFrom (const VolumePattern& other) const;

    // Restores the invariant: length 1..32, lanes sized to it, values in range, settings sanitised.
    void sanitise();
    // Brings length and lanes to 16 or 32 steps, padding with silent volume steps.
    void snapStepCount();
    // Changes between 16 and 32 steps keeping the shape; any count other than 32 means 16.
    void setStepCount (int count);

    // The "Pattern" node form (see PatternNodeFormat.cpp).
    juce::ValueTree toValueTree() const;
    // Never fails: an unusable node gives an invalid pattern (length 0, name "Invalid").
    static VolumePattern fromValueTree (const juce::ValueTree& node);
};

// One "differs" flag per lane, in this order (pan before width), and their OR.
struct PatternLaneDiff
{
    bool volume = false;
    bool pan = false;
    bool width = false;
    bool pitch = false;
    bool time = false;
    bool grain = false;
    bool any = false;
};

PatternLaneDiff diffPatternLanes (const VolumePattern& a, const VolumePattern& b, float tolerance);

// Resamples a lane between 16 and 32 steps: growing repeats steps, shrinking keeps a
// repeated first half, takes the louder of each pair of an on/off lane, else averages pairs.
juce::Array<float> resampleLane (const juce::Array<float>& lane, int fromSteps, int toSteps);

// A 16-value lane becomes the same 16 values twice; other sizes are left alone.
void repeatLaneTo32 (juce::Array<float>& lane);

// Volume lock mask of factory pattern patternIndex: every 4th step (every 8th for 32 steps).
uint64_t defaultLockedStepMask (int patternIndex, int stepCount);

// The mask without the factory volume locks that a pattern named "PAT n" (n >= 2) carries.
uint64_t clearFactoryLockedSteps (uint64_t mask, const VolumePattern& pattern);
