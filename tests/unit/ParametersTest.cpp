#include "Processor/Parameters.h"

#include <gtest/gtest.h>

#include <limits>

TEST (SlotIndexFromParameter, RoundsAndClamps)
{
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
