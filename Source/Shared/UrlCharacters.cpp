/*
 * Walks the text once, handling "%" escapes and counting "#" marks itself, and tests the other
 * characters against a fixed set.
 */
#include "UrlCharacters.h"

namespace
{
    bool isHexDigit (juce::juce_wchar c)
    {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }

    bool isPlainUrlCharacter (juce::juce_wchar c)
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            return true;

        static constexpr const char* delimitersAndMarks = "-._~:/?#@!$&'()*+,;=";
        // strchr() also finds the terminating NUL of its list, so c != 0 is needed to refuse it.
        return c < 128 && c != 0 && std::strchr (delimitersAndMarks, static_cast<int> (c)) != nullptr;
    }
}

bool hasOnlyUrlCharacters (const juce::String& text)
{
    int fragmentMarks = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c == '%')
        {
            // In a text ending in "%4", the second read meets the terminator, which is no hex
            // digit, so p never moves past the end.
            for (int digit = 0; digit < 2; ++digit, ++p)
                if (! isHexDigit (*p))
                    return false;
            continue;
        }

        if (! isPlainUrlCharacter (c) || (c == '#' && ++fragmentMarks > 1))
            return false;
    }

    return true;
}
