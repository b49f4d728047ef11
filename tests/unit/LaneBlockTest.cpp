/*
 * Checks the lane scans, the block-wide cell lookup and the ring copy of LaneBlock against results
 * worked out one sample at a time. The scans run over generated lanes with one odd value in an
 * even background. The cell lookup may decline a block, but a cell it does report is replayed
 * sample by sample. The copy is checked on a ring whose samples equal their own indices, so the
 * expected output can be read as positions.
 */
#include "Engine/LaneBlock.h"
#include "Engine/StepSequencer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Lanes with the values the scans must tell apart, at every position.
    std::vector<std::vector<float>> lanes()
    {
        // The values sit around each scan's limit: 0.49 and 0.51 around one half, 1.0e-20 just
        // above zero, and -0.0 equal to zero. NaN and the infinities must fail the finite scans,
        // though plain inf still counts as above zero.
        const float specials[] = { 0.0f, -0.0f, 0.5f, -0.5f, 0.49f, 0.51f, 1.0f, -12.0f, 1.0e-20f, nan, inf, -inf };
        std::vector<std::vector<float>> result;
        // Each background leaves a different scan undecided: 0.5 is never "not half", 0.0 is never
        // above zero, and 0.2 is above zero but below one half. With 12 specials at 7 positions
        // this gives 252 lanes.
        for (const float base : { 0.0f, 0.5f, 0.2f })
            for (const float special : specials)
                for (int at = 0; at < 32; at += 5)
                {
                    std::vector<float> lane (32, base);
                    lane[(size_t) at] = special;
                    result.push_back (lane);
                }
        return result;
    }
}

TEST (LaneBlock, LaneScansGiveThePlainLoopsAnswer)
{
    // Each lane is scanned at every count from 1 to 32, so reading past the count shows: a special
    // at index 5 must not matter while count is 5.
    for (const auto& lane : lanes())
        for (int count = 1; count <= 32; ++count)
        {
            bool atLeastHalf = false, notHalf = false, aboveZero = false, equal = true;
            for (int i = 0; i < count; ++i)
            {
                const float v = lane[(size_t) i];
                // The finite test is needed because inf would pass the size comparison.
                atLeastHalf = atLeastHalf || (std::isfinite (v) && std::abs (v) >= 0.5f);
                notHalf = notHalf || (std::isfinite (v) && v != 0.5f);
                aboveZero = aboveZero || v > 0.0f;
                // A NaN in lane[0] makes this false even at count 1, since NaN never equals
                // itself, while 0.0 and -0.0 count as equal.
                equal = equal && v == lane[0];
            }

            EXPECT_EQ (LaneBlock::anyFiniteAtLeastHalf (lane.data(), count), atLeastHalf);
            EXPECT_EQ (LaneBlock::anyFiniteNotHalf (lane.data(), count), notHalf);
            EXPECT_EQ (LaneBlock::anyAboveZero (lane.data(), count), aboveZero);
            const std::vector<float> flat (32, 1.0f);
            // The lane under test goes first and then third among constant lanes, so it alone
            // decides the answer in either position.
            EXPECT_EQ (LaneBlock::allEqualFirst (lane.data(), flat.data(), flat.data(), count), equal);
            EXPECT_EQ (LaneBlock::allEqualFirst (flat.data(), flat.data(), lane.data(), count), equal);
        }
}

// Whenever a block's cell is reported, every sample of the block, its phase
// summed as the engines sum it, falls in that cell; blocks within one cell
// away from pair ends are reported.
TEST (LaneBlock, UniformCellHoldsForEverySampleOfTheBlock)
{
    int reported = 0;
    for (const int cells : { 1, 3, 16, 32 })
        for (const float swing : { 0.5f, 0.6f, 0.75f, 1.0f })
        {
            const auto warp = LaneBlock::laneWarp (cells, swing);
            for (const int numSamples : { 1, 32, 128, 2048 })
                for (const float increment : { 0.0f, 1.0f / 96000.0f, 1.0f / 5000.0f })
                    for (float start = 0.0f; start < 1.0f; start += 0.0371f)
                    {
                        const int cell = LaneBlock::uniformCell (start, increment, numSamples, cells, warp);
                        // A negative cell means no single cell was found for the block, which is
                        // allowed here.
                        if (cell < 0)
                            continue;
                        ++reported;
                        // The phase is summed in double and narrowed to float only at each lookup.
                        // Summing in float would round differently and could put a sample near a
                        // cell edge on the other side.
                        const double doubleIncrement = increment;
                        double p = start;
                        for (int n = 0; n < numSamples; ++n)
                        {
                            ASSERT_EQ (LaneBlock::swungCell ((float) p, cells, warp), cell)
                                << cells << " cells, swing " << swing << ", start " << start << ", sample " << n;
                            p += doubleIncrement;
                        }

                        const int index = uniformCellIndex (start, doubleIncrement, numSamples, cells, warp);
                        if (index >= 0)
                        {
                            // The phase restarts from the same start, so the index is tested on
                            // the same sequence of samples as the cell.
                            double q = start;
                            for (int n = 0; n < numSamples; ++n, q += doubleIncrement)
                                ASSERT_EQ (cellIndexAt ((float) q, cells, warp), index);
                        }
                    }
        }
    // Without this count the test would pass if every block were declined.
    EXPECT_GT (reported, 1000);
}

TEST (LaneBlock, CopyRecordedWrapsOnBothSides)
{
    juce::AudioBuffer<float> ring (1, 10);
    for (int i = 0; i < 10; ++i)
        ring.setSample (0, i, (float) i);

    // The newest sample sits just before end 3 (index 2); skip the newest 2.
    const RingRecording recording { &ring, 3 };
    // The -1 filling marks the places the copy must not touch.
    std::vector<float> dest (7, -1.0f);
    // On the ring side, end 3 less the 2 skipped is 1, and five samples back from there wraps to
    // index 6. On the other side, the copy ends before index 2 of 7, so it starts at 2 - 5 + 7 =
    // 4.
    LaneBlock::copyRecorded (recording, 0, 2, dest.data(), 7, 2, 5);

    // Copied: the five samples ending at index 0 (indices 6 7 8 9 0), into 4 5 6 0 1.
    EXPECT_EQ (dest, (std::vector<float> { 9.0f, 0.0f, -1.0f, -1.0f, 6.0f, 7.0f, 8.0f }));
}
