#include "Network/VersionCompare.h"

#include <limits>

namespace
{
    int partNumber (const juce::String& part)
    {
        auto p = part.getCharPointer();

        while (! p.isEmpty() && ! (*p >= '0' && *p <= '9'))
            ++p;

        juce::int64 value = 0;
        constexpr juce::int64 largest = std::numeric_limits<int>::max();

        for (; ! p.isEmpty() && *p >= '0' && *p <= '9'; ++p)
            value = juce::jmin (largest, value * 10 + (juce::int64) (*p - '0'));

        return (int) value;
    }

    juce::StringArray splitParts (const juce::String& version)
    {
        const auto trimmed = version.trim();
        juce::StringArray parts;

        if (trimmed.isNotEmpty())
            parts.addTokens (trimmed, ".", {});

        return parts;
    }
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto partsA = splitParts (a);
    const auto partsB = splitParts (b);

    for (int i = 0; i < juce::jmax (partsA.size(), partsB.size()); ++i)
    {
        const auto numberA = partNumber (partsA[i]);
        const auto numberB = partNumber (partsB[i]);

        if (numberA != numberB)
            return numberA < numberB ? -1 : 1;
    }

    return 0;
}
