/*
 * Checks the conversion of text and var values to double against JUCE's own
 * String::getDoubleValue. readNumberText must agree with JUCE except for exponents too long for an
 * int, and it is in turn the reference for readPlainDecimal, a shortcut that either gives the same
 * bits or refuses and leaves its output alone. Signs and bits are compared where 0.0 and -0.0 must
 * not be confused.
 */
#include "Shared/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

    // The exponent's sign alone chooses infinity or zero, and the number before it gives only its
    // sign: "0.0e99999999999" is infinite although its digits are zero.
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
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own.
        EXPECT_EQ (std::signbit (value), std::signbit (c.expected)) << c.text;
        EXPECT_EQ (readNumberVar (juce::var (c.text)), c.expected) << c.text;
    }

    // Near misses that must still follow JUCE: a nine-digit exponent, one padded with zeros, and
    // exponents with no digits before them.
    const char* const asJuce[] = {
        "0.25", " -3.5e2", "1e999999999", "1e-999999999", "1e+000000000308", "2.5e", "e99999999999",
        "-e99999999999", ".e99999999999", "nan", "-inf", "abc", "", "12abc", "1.5.5", "4E-2",
    };

    for (const auto* text : asJuce)
    {
        const auto expected = juce::String (text).getDoubleValue();
        const auto value = readNumberText (text);
        // NaN is unequal even to itself, so EXPECT_EQ cannot compare it.
        if (std::isnan (expected))
            EXPECT_TRUE (std::isnan (value)) << text;
        else
            EXPECT_EQ (value, expected) << text;
    }

    EXPECT_EQ (readNumberVar (juce::var (0.5)), 0.5);
    EXPECT_EQ (readNumberVar (juce::var ((juce::int64) 7)), 7.0);
    EXPECT_EQ (readNumberVar (juce::var()), 0.0);
}

// The shortcut for plain decimals gives readNumberText's value to the bit, and
// leaves every other form to it.
TEST (NumberText, PlainDecimalsReadExactlyAsJuceDoes)
{
    const auto read = [] (const char* text, double& value)
    {
        return readPlainDecimal (text, text + std::strlen (text), value);
    };

    // Up to 15 digits are taken, leading zeros included; "1234567890123456" below has 16 and is
    // refused. A double holds every 15-digit integer exactly.
    const char* const plain[] = { "0.500000", "1", "-0.250000", "+7.5", ".5", "-.125", "5.", "000000000000001",
                                  "123456789012345", "0.10000000000000", "-24.000000", "0.333333", "12345678.9012345" };
    for (const auto* text : plain)
    {
        double value = 0.0;
        ASSERT_TRUE (read (text, value)) << text;
        const auto expected = readNumberText (text);
        EXPECT_EQ (std::memcmp (&value, &expected, sizeof value), 0) << text;
    }

    const char* const others[] = { "", "-", "+", ".", "-0.000000", "-0", "1234567890123456", "1e5", "1.2.3",
                                   " 1", "1 ", "0x10", "nan", "inf", "1,5", "\"1\"", "1-2", "\xc2\xbd" };
    for (const auto* text : others)
    {
        // A marker value that shows whether a refused text wrote to the output.
        double value = 42.0;
        EXPECT_FALSE (read (text, value)) << text;
        EXPECT_EQ (value, 42.0) << text;
    }

    // Random digits at random places of the point, as a writer of six decimals
    // and hand-edited files make them.
    juce::Random random (20261216);
    for (int i = 0; i < 20000; ++i)
    {
        juce::String text (random.nextBool() ? "-" : "");
        const int digits = 1 + random.nextInt (15);
        // Ranges from 0 to digits. With three digits, 0 gives ".123" and 3 gives "123", as the
        // loop ends before it would write a point.
        const int point = random.nextInt (digits + 1);
        for (int d = 0; d < digits; ++d)
        {
            if (d == point)
                text << ".";
            text << juce::String (random.nextInt (10));
        }

        double value = 0.0;
        const auto* raw = text.toRawUTF8();
        const auto expected = readNumberText (text);
        if (read (raw, value))
            EXPECT_EQ (std::memcmp (&value, &expected, sizeof value), 0) << text;
        else
            EXPECT_EQ (expected, 0.0) << text << ": only a signed zero is left to JUCE";
    }
}
