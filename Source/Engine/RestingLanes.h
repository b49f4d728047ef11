#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class GrainEngine;
class PitchEngine;
class TimeEngine;
struct PlayerState;

// Most blocks of a patch that leaves pitch, time and grain alone find all three
// engines with nothing to do but record the input. Telling that once from the
// player's lane summary spares each engine its own per-block set-up.
namespace RestingLanes
{
    // The player's pitch, time and grain lanes are neutral in every cell and
    // none of the three engines sounds or fades.
    bool rest (const PlayerState& player, const PitchEngine& pitch, const TimeEngine& time, const GrainEngine& grain) noexcept;

    // While `rest` holds: records the block in the three engines exactly as
    // their process calls would, and returns whether the audio was left as it
    // was. `silence` is the caller's silence flag for the block, or null.
    bool record (PitchEngine& pitch, TimeEngine& time, GrainEngine& grain, juce::AudioBuffer<float>& buffer,
                 double bpm, int numerator, int denominator, const bool* silence) noexcept;
}
