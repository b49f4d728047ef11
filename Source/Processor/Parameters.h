#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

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
    // is not finite. Inline: the audio callback reads a dozen every block.
    inline bool readBool (const std::atomic<float>* raw, bool fallback) noexcept
    {
        if (raw == nullptr)
            return fallback;
        const auto value = raw->load (std::memory_order_relaxed);
        return std::isfinite (value) ? value > 0.5f : fallback;
    }

    inline float readUnitFloat (const std::atomic<float>* raw, float fallback) noexcept
    {
        auto value = raw != nullptr ? raw->load (std::memory_order_relaxed) : fallback;
        if (! std::isfinite (value))
            value = fallback;
        return juce::jlimit (0.0f, 1.0f, value);
    }

    inline int readChoice (const std::atomic<float>* raw, int fallback, int maxIndex) noexcept
    {
        if (raw == nullptr)
            return fallback;
        const auto value = raw->load (std::memory_order_relaxed);
        if (! std::isfinite (value))
            return fallback;
        // Rounds half away from zero as std::lround does, without the library
        // call: a float within a million plus a half is exact as a double.
        const auto clamped = juce::jlimit (-1.0e6f, 1.0e6f, value);
        return juce::jlimit (0, maxIndex, (int) ((double) clamped + (clamped < 0.0f ? -0.5 : 0.5)));
    }

    inline int readSlot (const std::atomic<float>* raw) noexcept
    {
        return readChoice (raw, 0, numSlots - 1);
    }
}
