#include "Shared/NumberText.h"

#include <limits>

namespace
{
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
