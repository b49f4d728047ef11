/*
 * Carries system bytes through JUCE strings without loss by putting a three-byte escape in place
 * of each byte that is not valid UTF-8. textFromSystemBytes writes the escapes, systemBytesOf
 * undoes them and displayTextOf swaps them for a visible mark. The writer and isEscapeAt must
 * agree on the pattern, or paths no longer lead to their files. The strict conversion makes no
 * escapes.
 */
#include "Platform/SystemText.h"

#include "Shared/Utf8Text.h"

#include <cstdlib>
#include <cstring>

namespace Platform
{
    namespace
    {
        // U+DC00 + b in UTF-8: ED, B0 + (b >> 6), 80 + (b & 3F).
        constexpr unsigned char escapeLead = 0xed;

        // Second bytes B0 to B3 with 64 third bytes each cover all 256 byte values. The length is
        // tested first, so nothing past the end is read.
        bool isEscapeAt (const unsigned char* p, size_t remaining) noexcept
        {
            return remaining >= 3 && p[0] == escapeLead && p[1] >= 0xb0 && p[1] <= 0xb3 && (p[2] & 0xc0) == 0x80;
        }

        // Built from exactly these bytes: the string constructor for UTF-8 to
        // UTF-8 copies them as they are, without decoding.
        juce::String stringOfUtf8 (const std::string& utf8)
        {
            return juce::String (juce::CharPointer_UTF8 (utf8.data()), juce::CharPointer_UTF8 (utf8.data() + utf8.size()));
        }
    }

    juce::String textFromSystemBytes (const char* bytes, size_t numBytes)
    {
        if (bytes == nullptr || numBytes == 0)
            return {};

        std::string utf8;
        utf8.reserve (numBytes);
        size_t i = 0;

        while (i < numBytes)
        {
            const auto valid = validUtf8PrefixBytes (bytes + i, numBytes - i);
            utf8.append (bytes + i, valid);
            i += valid;

            if (i < numBytes)
            {
                // One byte is escaped per round, so i advances even when the valid prefix is
                // empty. For 0xE9 the result is ED B3 A9.
                const auto b = (unsigned char) bytes[i++];
                utf8 += (char) escapeLead;
                utf8 += (char) (0xb0 | (b >> 6));
                utf8 += (char) (0x80 | (b & 0x3f));
            }
        }

        return stringOfUtf8 (utf8);
    }

    juce::String textFromSystemBytes (const char* nulTerminated)
    {
        return nulTerminated == nullptr ? juce::String() : textFromSystemBytes (nulTerminated, std::strlen (nulTerminated));
    }

    std::string systemBytesOf (const juce::String& text)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
        const auto n = text.getNumBytesAsUTF8();
        std::string bytes;
        bytes.reserve (n);

        for (size_t i = 0; i < n;)
        {
            if (isEscapeAt (p + i, n - i))
            {
                // The reverse of the escape: in ED B3 A9, B3 gives the top bits C0 and A9 the low
                // bits 29, together 0xE9.
                bytes += (char) (((p[i + 1] & 0x03) << 6) | (p[i + 2] & 0x3f));
                i += 3;
            }
            else
            {
                bytes += (char) p[i++];
            }
        }

        return bytes;
    }

    std::string systemPathOf (const juce::File& file)
    {
        return systemBytesOf (file.getFullPathName());
    }

    juce::String displayTextOf (const juce::String& text)
    {
        const auto* p = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
        const auto n = text.getNumBytesAsUTF8();
        std::string utf8;
        bool escaped = false;

        for (size_t i = 0; i < n;)
        {
            if (isEscapeAt (p + i, n - i))
            {
                // One mark per escaped byte; the byte's value is lost, so this text cannot be
                // turned back into the path.
                utf8 += "\xef\xbf\xbd";
                escaped = true;
                i += 3;
            }
            else
            {
                utf8 += (char) p[i++];
            }
        }

        return escaped ? stringOfUtf8 (utf8) : text;
    }

    std::optional<juce::String> strictTextFromSystemBytes (const char* nulTerminated)
    {
        if (nulTerminated == nullptr)
            return std::nullopt;

        return utf8TextFrom (nulTerminated, std::strlen (nulTerminated));
    }

    juce::String environmentValue (const char* name)
    {
        // getenv() gives null for an unset name, which the strict conversion turns into nullopt
        // and value_or into an empty string.
        return strictTextFromSystemBytes (std::getenv (name)).value_or (juce::String());
    }
}
