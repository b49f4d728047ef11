/*
 * Checks how float parameter values become whole indices: a normalised value scaled to slots 0 to
 * 31, and a raw choice read through an atomic pointer. Both round to the nearest index and clamp
 * to the range, and both have a fixed answer for NaN.
 */
#include "Processor/Parameters.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

TEST (SlotIndexFromParameter, RoundsAndClamps)
{
    // A value times 31 is rounded, so 0.4999 gives 0 and 0.5001 gives 1. Slightly above 1 clamps
    // to 31, yet infinity gives 0, as NaN does.
    struct Case { float value; int slot; };
    const Case cases[] = {
        { 31.0f / 31.0f, 31 },
        { 0.4999f / 31.0f, 0 },
        { 0.5001f / 31.0f, 1 },
        { 1.0001f, 31 },
        { -0.2f, 0 },
        { 7.0f / 31.0f, 7 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
        { std::numeric_limits<float>::infinity(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Parameters::slotIndexFromParameter (c.value), c.slot) << "value " << c.value;
}

// The audio thread's choice reader rounds as std::lround does, halves and the
// floats next to them included, and falls back or clamps as documented.
TEST (ReadChoice, RoundsHalfAwayFromZeroAsLroundAndClamps)
{
    std::atomic<float> raw { 0.0f };
    const auto read = [&raw] (float value, int maxIndex)
    {
        raw.store (value);
        return Parameters::readChoice (&raw, -7, maxIndex);
    };

    for (int k = -40; k <= 40; ++k)
    {
        const float half = (float) k + 0.5f;
        for (const float v : { (float) k, half, std::nextafter (half, -100.0f), std::nextafter (half, 100.0f),
                               std::nextafter ((float) k, 100.0f), std::nextafter ((float) k, -100.0f) })
            EXPECT_EQ (read (v, 1000), juce::jlimit (0, 1000, (int) std::lround (v))) << "value " << v;
    }

    // This is the float just below 0.5. Adding 0.5 in float and truncating would give 1.
    EXPECT_EQ (read (0.49999997f, 3), 0);
    EXPECT_EQ (read (2.5f, 3), 3);
    EXPECT_EQ (read (1.0e9f, 3), 3);
    EXPECT_EQ (read (-1.0e9f, 3), 0);
    // The fallback -7 lies outside the index range, so it cannot be mistaken for a clamped result.
    EXPECT_EQ (read (std::numeric_limits<float>::quiet_NaN(), 3), -7);
    EXPECT_EQ (Parameters::readChoice (nullptr, 2, 3), 2);
}
