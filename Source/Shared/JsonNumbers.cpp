#include "Shared/JsonNumbers.h"

#include "Shared/JsonStringTracker.h"

#include <cstring>

namespace
{
    bool isDigit (char c) noexcept
    {
        return c >= '0' && c <= '9';
    }

    bool isAsciiWhitespace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    // After a minus sign the parser skips whitespace and adds up whatever
    // character comes next as if it were a digit, so only a digit may follow.
    bool isDigitAfterWhitespace (const char* p) noexcept
    {
        while (isAsciiWhitespace (*p))
            ++p;

        return isDigit (*p);
    }

    // Digits from begin to end, leading zeros aside, compared with the text
    // of the largest value allowed.
    bool isWithin (const char* begin, const char* end, const char* largest) noexcept
    {
        while (begin < end && *begin == '0')
            ++begin;

        const auto digits = (size_t) (end - begin);
        const auto largestDigits = std::strlen (largest);

        return digits < largestDigits || (digits == largestDigits && std::strncmp (begin, largest, digits) <= 0);
    }
}

bool areJsonNumbersWithinRange (const juce::String& text)
{
    // Bytes rather than characters: quotes, backslashes, digits and the
    // characters of a number are ASCII, and no byte of a longer UTF-8
    // character is. Strings are skipped as in the nesting check.
    const auto* start = text.toRawUTF8();
    JsonStringTracker strings;

    for (const auto* p = start; *p != 0;)
    {
        const auto c = *p;

        if (strings.isInString ((juce::juce_wchar) (unsigned char) c))
        {
            ++p;
            continue;
        }

        if (c == '-' && ! isDigitAfterWhitespace (p + 1))
            return false;

        if (! isDigit (c))
        {
            ++p;
            continue;
        }

        const auto* runStart = p;
        while (isDigit (*p))
            ++p;

        const auto before = runStart > start ? runStart[-1] : ' ';
        const auto beforeSign = runStart - start > 1 ? runStart[-2] : ' ';
        const auto isExponent = before == 'e' || before == 'E'
                             || ((before == '+' || before == '-') && (beforeSign == 'e' || beforeSign == 'E'));

        if (before == '.')
            continue;

        if (! isWithin (runStart, p, isExponent ? "999999999" : "9223372036854775807"))
            return false;
    }

    return true;
}
