#include "Shared/JsonNesting.h"

bool isJsonNestingWithin (const juce::String& text, int maxDepth)
{
    // Strings are skipped as JUCE's parser reads them: it opens them with either
    // quote character, and a backslash escapes the next character. Wherever this
    // walk and the parser could part ways the parser stops with an error, so the
    // depth it reaches is never more than the depth counted here.
    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '{' || c == '[')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == '}' || c == ']')
        {
            if (--depth < 0)
                return false;
        }
    }

    return true;
}
