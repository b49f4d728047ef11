#include "GuiTestSupport.h"

#include "UI/Browser/ThrottledCheck.h"

#include <gtest/gtest.h>

// The edited mark's comparison runs through a ThrottledCheck: requests made at
// the rate of a drag or of automation cost one check per interval, and the
// last request is always served.
namespace
{
    constexpr double interval = 50.0;

    class ThrottledCheckTest : public ::testing::Test
    {
    protected:
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        int runs = 0;
        int valueSeen = -1;
        int value = 0;
        ThrottledCheck check { [this] { ++runs; valueSeen = value; }, interval };
    };
}

TEST_F (ThrottledCheckTest, RequestsOfOneTurnRunOnceOnTheNextTurn)
{
    for (int i = 0; i < 100; ++i)
        check.request();
    EXPECT_EQ (runs, 0) << "never inside the caller";

    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return runs > 0; }, 1000));
    GuiTest::pumpFor (3 * (int) interval);
    EXPECT_EQ (runs, 1);
}

TEST_F (ThrottledCheckTest, ASteadyStreamOfRequestsRunsOncePerIntervalAndTheLastIsServed)
{
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (juce::Time::getMillisecondCounterHiRes() - start < 500.0)
    {
        ++value;
        check.request();
        GuiTest::pumpFor (5);
    }
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

    EXPECT_LE (runs, (int) (elapsed / interval) + 2) << "requests every 5 ms for " << elapsed << " ms";
    EXPECT_GE (runs, 2);

    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return valueSeen == value; }, 1000)) << "the last request was dropped";
    const auto settled = runs;
    GuiTest::pumpFor (3 * (int) interval);
    EXPECT_EQ (runs, settled) << "nothing runs without a request";
}
