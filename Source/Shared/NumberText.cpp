/*
 * Turns outside text into doubles along two routes. readNumberText scans the text first and
 * answers for an oversized exponent itself, so JUCE reads only the rest; readNumberVar sends
 * string values the same way. readPlainDecimalPrefix works without JUCE: it takes short plain
 * decimals and gives nullptr for other text, and readPlainDecimal adds the demand that the whole
 * range is used.
 */
#include "Shared/NumberText.h"

#include <cstdint>
#include <limits>

namespace
{
    // Nine digits reach 999999999 at most, which fits a 32-bit int; ten could pass 2147483647.
    constexpr int maxExponentDigits = 9;
}

double readNumberText (const juce::String& text)
{
    // Walks the text as CharacterFunctions::readDoubleValue does up to the
    // exponent's digits.
    auto p = text.getCharPointer().findEndOfWhitespace();
    const bool negative = *p == '-';

    if (*p == '-' || *p == '+')
        ++p;

    bool anyDigit = false;
    bool pointFound = false;

    for (;; ++p)
    {
        if (p.isDigit())
            anyDigit = true;
        else if (! pointFound && *p == '.')
            pointFound = true;
        else
            break;
    }

    // Without a digit JUCE returns 0 before it looks for an exponent.
    if (anyDigit && (*p == 'e' || *p == 'E'))
    {
        ++p;
        const bool negativeExponent = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        // Leading zeros are not counted, so 1e0000000005 has one exponent digit and goes on to
        // JUCE.
        while (*p == '0')
            ++p;

        int digits = 0;
        for (; p.isDigit(); ++p)
            ++digits;

        if (digits > maxExponentDigits)
        {
            const auto magnitude = negativeExponent ? 0.0 : std::numeric_limits<double>::infinity();
            return negative ? -magnitude : magnitude;
        }
    }

    return text.getDoubleValue();
}

double readNumberVar (const juce::var& value)
{
    return value.isString() ? readNumberText (value.toString()) : (double) value;
}

const char* readPlainDecimalPrefix (const char* p, const char* end, double& value) noexcept
{
    static constexpr double powersOfTen[] = { 1.0, 1.0e1, 1.0e2, 1.0e3, 1.0e4, 1.0e5, 1.0e6, 1.0e7,
                                              1.0e8, 1.0e9, 1.0e10, 1.0e11, 1.0e12, 1.0e13, 1.0e14, 1.0e15 };
    constexpr int maxDigits = 15; // below 2^53: the mantissa is held exactly

    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;

    std::int64_t mantissa = 0;
    int digits = 0;
    const auto readDigits = [&]
    {
        for (; p < end && (unsigned char) (*p - '0') < 10; ++p)
        {
            // Leading zeros count here: 0.000000000000001 has 16 digits and is turned down.
            if (++digits > maxDigits)
                return false;
            mantissa = mantissa * 10 + (*p - '0');
        }
        return true;
    };

    if (! readDigits())
        return nullptr;

    const int wholeDigits = digits;
    if (p < end && *p == '.')
    {
        ++p;
        if (! readDigits())
            return nullptr;
    }

    // Signed zero is left to JUCE's own reading.
    if (digits == 0 || (negative && mantissa == 0))
        return nullptr;

    // For 12.34 the mantissa is 1234 with two digits after the point, so 1234 / 100 is rounded
    // once.
    const auto magnitude = (double) mantissa / powersOfTen[digits - wholeDigits];
    value = negative ? -magnitude : magnitude;
    return p;
}

bool readPlainDecimal (const char* begin, const char* end, double& value) noexcept
{
    double read = 0.0;
    // A stop before end, as at the e of 1.5e3, fails here with value still unwritten.
    if (readPlainDecimalPrefix (begin, end, read) != end)
        return false;
    value = read;
    return true;
}
