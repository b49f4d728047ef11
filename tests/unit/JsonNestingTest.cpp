#include "Shared/JsonNesting.h"
#include "Shared/JsonNumbers.h"
#include "Shared/Utf8Text.h"

#include <gtest/gtest.h>

#include <vector>

// JUCE's JSON parser also reads single-quoted strings: brackets that a check
// knowing only double quotes takes for text would still nest in the parser.
TEST (JsonNesting, StringsAreReadAsTheParserReadsThem)
{
    const auto deep = juce::String::repeatedString ("[", 50);

    struct Case
    {
        juce::String text;
        bool within;
    };

    const Case cases[] = {
        { "{\"a\": \"" + deep + "\"}", true },
        { "{\"a\": '" + deep + "'}", true },
        { "{\"a\": \"\\\"" + deep + "\"}", true },
        { "{\"a\": '\\'" + deep + "'}", true },
        { "{\"a\": \"'\", \"b\": " + deep, false },
        { "['\"', " + deep, false },
        { "[\"'\", '\\'', " + deep, false },
        { "[\"a\"]]" + deep, false },
        { "]", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isJsonNestingWithin (c.text, 8), c.within) << c.text.substring (0, 30);
}

// Numbers the parser adds up beyond what it can hold are refused before it
// sees them; digits inside strings are text.
TEST (JsonNumbers, IntegerAndExponentDigitsWithinWhatTheParserHolds)
{
    struct Case
    {
        const char* text;
        bool within;
    };

    const Case cases[] = {
        { "[9223372036854775807, -9223372036854775807]", true },
        { "[-9223372036854775808]", false },
        { "[9223372036854775808]", false },
        { "{\"a\": 123456789012345678901234567890}", false },
        { "[00000000000000000000000000001]", true },
        { "[12345678901234567890.5]", false },
        { "[0.12345678901234567890123456789]", true },
        { "[1e999999999, 1E-999999999, 1e+000000000999]", true },
        { "[1e9999999999]", false },
        { "[1.5E-12345678901]", false },
        { "[\"99999999999999999999\", '99999999999999999999']", true },
        { "[\"\\\"99999999999999999999\"]", true },
        { "['\"', 99999999999999999999]", false },
        { "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (areJsonNumbersWithinRange (c.text), c.within) << c.text;
}

// The parser skips whitespace after a minus sign and adds up whatever comes
// next as a digit: "-;2237..." starts at 11 and overflows with 18 more digits.
TEST (JsonNumbers, MinusSignOnlyBeforeDigits)
{
    struct Case
    {
        const char* text;
        bool within;
    };

    const Case cases[] = {
        { "[-1, - 2, -\t\n3, -0.5, 1e-5, 1E-05, -1.5e-3]", true },
        { "{\"latestVersion\":-;223772036854775808}", false },
        { "[-;1]", false },
        { "[-.5]", false },
        { "[--1]", false },
        { "[-x]", false },
        { "[- ]", false },
        { "[-]", false },
        { "[-", false },
        { "[1e-]", false },
        { "[\"-;\", '-x', \"\\\"-\"]", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (areJsonNumbersWithinRange (c.text), c.within) << c.text;
}

TEST (Utf8Text, OnlyWellFormedUtf8BecomesText)
{
    struct Case
    {
        std::vector<unsigned char> bytes;
        size_t validPrefix;
    };

    const Case cases[] = {
        { { 'a', 'b' }, 2 },
        { { 'a', 0xc3, 0xa9, 0xe2, 0x82, 0xac, 0xf0, 0x9f, 0x98, 0x80 }, 10 },
        { { 'a', 0xff }, 1 },
        { { 'a', 0xf0 }, 1 },
        { { 'a', 0xe2, 0x82 }, 1 },
        { { 'a', 0x80, 'b' }, 1 },
        { { 0xc0, 0xaf }, 0 },                   // overlong "/"
        { { 0xe0, 0x80, 0xaf }, 0 },             // overlong "/"
        { { 0xed, 0xa0, 0xbd, 0xed, 0xb8, 0x80 }, 0 }, // surrogates
        { { 0xf4, 0x90, 0x80, 0x80 }, 0 },       // above U+10FFFF
        { { 0xf4, 0x8f, 0xbf, 0xbf }, 4 },       // U+10FFFF
        { { 'a', 0, 'b' }, 1 },
        { {}, 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (validUtf8PrefixBytes (c.bytes.data(), c.bytes.size()), c.validPrefix) << c.bytes.size();

        const auto text = utf8TextFrom (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text.has_value(), c.validPrefix == c.bytes.size()) << c.bytes.size();
        if (text.has_value())
        {
            EXPECT_EQ (text->getNumBytesAsUTF8(), c.bytes.size());
        }
    }
}
