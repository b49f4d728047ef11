/*
 * Checks the ducking curve's table at known positions, its interpolated lookup between entries,
 * and the limits of the smoothing function.
 */
#include "Engine/DuckingCurve.h"

#include <gtest/gtest.h>

#include <limits>

TEST (DuckingCurve, ShapeAtCheckPoints)
{
    const DuckingCurve curve;

    EXPECT_EQ (curve[0], 0.0f);
    EXPECT_EQ (curve[40], 0.0f);                     // x below 0.01: held down
    EXPECT_NEAR (curve[1024], 0.474f, 0.001f);       // x = 0.25
    EXPECT_NEAR (curve.valueAt (0.25), 0.474f, 0.001f);
    EXPECT_EQ (curve[2048], 1.0f);                   // x = 0.5
    EXPECT_EQ (curve[4060], 1.0f);                   // x = 0.9912
    EXPECT_NEAR (curve[4090], 0.088f, 0.001f);       // x = 0.998535
    EXPECT_NEAR (curve[DuckingCurve::resolution], 0.0f, 1.0e-6f);

    // Entry 41 is the first past x = 0.01 (41 / 4096 = 0.01001), so comparisons start with 42
    // against 41.
    for (int i = 42; i <= 2048; ++i)
        ASSERT_GE (curve[i], curve[i - 1]) << i; // the recovery never dips

    // Halfway between entries 1 and 2, both still held at zero.
    EXPECT_FLOAT_EQ (curve.valueAt (1.5 / 4096.0), 0.0f);
    EXPECT_NEAR (curve.valueAt ((1024.0 + 0.5) / 4096.0), (curve[1024] + curve[1025]) * 0.5f, 1.0e-6f);
    EXPECT_EQ (curve.valueAt (std::numeric_limits<double>::quiet_NaN()), 0.0f);

    EXPECT_EQ (smoothStep (-1.0f), 0.0f);
    EXPECT_EQ (smoothStep (0.5f), 0.5f);
    EXPECT_EQ (smoothStep (2.0f), 1.0f);
}
