#include "Shared/JsonNesting.h"

#include "Shared/JsonStringTracker.h"

bool isJsonNestingWithin (const juce::String& text, int maxDepth)
{
    // Strings are skipped as JUCE's parser reads them: it opens them with either
    // quote character, and a backslash escapes the next character. Wherever this
    // walk and the parser could part ways the parser stops with an error, so the
    // depth it reaches is never more than the depth counted here.
    int depth = 0;
    JsonStringTracker strings;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (strings.isInString (c))
            continue;

        if (c == '{' || c == '[')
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
