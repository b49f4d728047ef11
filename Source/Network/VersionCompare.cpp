#include "Network/VersionCompare.h"

#include <limits>

namespace
{
    // The number of the part that starts at p, which is left at the start of
    // the next part. Bytes rather than characters: digits and dots are ASCII
    // and no byte of a longer UTF-8 character is, so the parts are the same,
    // and text that ends inside a character is read no further than its end.
    int nextPartNumber (const char*& p)
    {
        while (*p != 0 && *p != '.' && ! (*p >= '0' && *p <= '9'))
            ++p;

        juce::int64 value = 0;
        constexpr juce::int64 largest = std::numeric_limits<int>::max();

        for (; *p >= '0' && *p <= '9'; ++p)
            value = juce::jmin (largest, value * 10 + (juce::int64) (*p - '0'));

        while (*p != 0 && *p != '.')
            ++p;

        if (*p == '.')
            ++p;

        return (int) value;
    }
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    auto* partA = a.toRawUTF8();
    auto* partB = b.toRawUTF8();

    while (*partA != 0 || *partB != 0)
    {
        const auto numberA = nextPartNumber (partA);
        const auto numberB = nextPartNumber (partB);

        if (numberA != numberB)
            return numberA < numberB ? -1 : 1;
    }

    return 0;
}
