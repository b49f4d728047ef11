#include "Shared/JsonNesting.h"

#include <gtest/gtest.h>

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
