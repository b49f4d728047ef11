#pragma once

#include <juce_core/juce_core.h>

// Follows JUCE's JSON parser through quoted strings, for the checks that walk a
// text before it is parsed: the parser opens a string with either quote
// character, and a backslash escapes the next character. Fed one character (or
// one byte: every character it looks for is ASCII) at a time.
class JsonStringTracker
{
public:
    // True when the character belongs to a string, its quotes included: it is
    // none of the text's structure.
    bool isInString (juce::juce_wchar c) noexcept
    {
        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
            return true;
        }

        if (c == '"' || c == '\'')
        {
            quote = c;
            return true;
        }

        return false;
    }

    // True between a string's opening and closing quotes.
    bool isOpen() const noexcept { return quote != 0; }

private:
    juce::juce_wchar quote = 0;
    bool escaped = false;
};
