/*
 * Checks bytes as UTF-8 one character at a time and makes a string only when the valid prefix
 * covers the whole input.
 */
#include "Shared/Utf8Text.h"

size_t validUtf8PrefixBytes (const void* data, size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead != 0 && lead < 0x80)
        {
            ++i;
            continue;
        }

        // The range of the second byte narrows where the lead alone would
        // allow an overlong form, a surrogate or a value above U+10FFFF.
        size_t length = 0;
        juce::uint8 low = 0x80, high = 0xbf;

        // 0xe0 and 0xed need their own second-byte limits, so 0xed must be tested before the range
        // 0xe1 to 0xef that contains it. NUL and leads that start no valid sequence reach the last
        // branch.
        if (lead >= 0xc2 && lead <= 0xdf)       length = 2;
        else if (lead == 0xe0)                 { length = 3; low = 0xa0; }
        else if (lead == 0xed)                 { length = 3; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) length = 3;
        else if (lead == 0xf0)                 { length = 4; low = 0x90; }
        else if (lead == 0xf4)                 { length = 4; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) length = 4;
        else                                   return i;

        // The length test comes first so that no byte past the end is read: lead 0xe2 with one
        // byte after it stops here.
        if (numBytes - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return i;

        for (size_t k = 2; k < length; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return i;

        i += length;
    }

    return i;
}

std::optional<juce::String> utf8TextFrom (const void* data, size_t numBytes)
{
    // Zero bytes pass as 0 == 0 and give an empty string, not nullopt.
    if (validUtf8PrefixBytes (data, numBytes) != numBytes)
        return std::nullopt;

    return juce::String::fromUTF8 (static_cast<const char*> (data), (int) numBytes);
}

std::optional<juce::String> utf8TextFrom (const juce::MemoryBlock& bytes)
{
    return utf8TextFrom (bytes.getData(), bytes.getSize());
}
