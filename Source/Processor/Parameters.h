#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace Parameters
{
    inline constexpr int numSlots = 32;

    // The 19 host parameters, in the order the host lists them.
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    // Message-thread reading of a slot choice from its normalised value.
    int slotIndexFromParameter (float normalisedValue) noexcept;

    // Normalised value that selects a slot (slot / 31).
    float normalisedFromSlot (int slot) noexcept;

    // Audio-thread readers of the cached raw values; each falls back to the
    // parameter's documented default when the pointer is missing or the value
    // is not finite.
    int readSlot (const std::atomic<float>* raw) noexcept;
    bool readBool (const std::atomic<float>* raw, bool fallback) noexcept;
    float readUnitFloat (const std::atomic<float>* raw, float fallback) noexcept;
    int readChoice (const std::atomic<float>* raw, int fallback, int maxIndex) noexcept;
}
