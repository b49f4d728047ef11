/*
 * Packs nine clamped values in base 64, step and on-flag highest: step 2 while on starts as 3 + 32
 * = 35.
 */
#include "UI/Layout/SequencerStateKey.h"

juce::int64 makeSequencerStateKey (int playingStep, bool sequencerOn, const std::array<int, 8>& stepSlots)
{
    constexpr juce::int64 fieldSize = 64;
    auto key = (juce::int64) (juce::jlimit (-1, 7, playingStep) + 1) + (sequencerOn ? 32 : 0);
    for (const auto slot : stepSlots)
        key = key * fieldSize + (juce::jlimit (-1, 31, slot) + 1);
    return key;
}
