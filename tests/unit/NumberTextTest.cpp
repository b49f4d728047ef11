#include "Shared/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Exponents whose digits JUCE would add up beyond an int are decided without
// JUCE; everything else reads exactly as String::getDoubleValue does.
TEST (NumberText, ReadsAsJuceWithoutOverflowingTheExponent)
{
    const auto inf = std::numeric_limits<double>::infinity();

    struct Case
    {
        const char* text;
        double expected;
    };

    const Case beyond[] = {
        { "1e99999999999", inf },
        { "  -1E+1000000000", -inf },
        { "0.0e99999999999", inf },
        { ".5e-99999999999", 0.0 },
        { "-5e-0000099999999999", -0.0 },
        { "123456789012345678901234567890e99999999999x", inf },
    };

    for (const auto& c : beyond)
    {
        const auto value = readNumberText (c.text);
        EXPECT_EQ (value, c.expected) << c.text;
        EXPECT_EQ (std::signbit (value), std::signbit (c.expected)) << c.text;
        EXPECT_EQ (readNumberVar (juce::var (c.text)), c.expected) << c.text;
    }

    const char* const asJuce[] = {
        "0.25", " -3.5e2", "1e999999999", "1e-999999999", "1e+000000000308", "2.5e", "e99999999999",
        "-e99999999999", ".e99999999999", "nan", "-inf", "abc", "", "12abc", "1.5.5", "4E-2",
    };

    for (const auto* text : asJuce)
    {
        const auto expected = juce::String (text).getDoubleValue();
        const auto value = readNumberText (text);
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (value)) << text;
        else
            EXPECT_EQ (value, expected) << text;
    }

    EXPECT_EQ (readNumberVar (juce::var (0.5)), 0.5);
    EXPECT_EQ (readNumberVar (juce::var ((juce::int64) 7)), 7.0);
    EXPECT_EQ (readNumberVar (juce::var()), 0.0);
}
