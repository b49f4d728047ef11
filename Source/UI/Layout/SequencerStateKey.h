#pragma once

#include <juce_core/juce_core.h>

#include <array>

// One number for what the pattern selector's step badges show: the playing
// step (-1..7), whether the sequencer is on, and the slot (-1..31) of each of
// the eight step players. Every value gets a 6-bit field, wide enough for the
// largest (the first field reaches 40, a slot field 32), so two different
// states never give the same key.
juce::int64 makeSequencerStateKey (int playingStep, bool sequencerOn, const std::array<int, 8>& stepSlots);
