#include "Presets/PlainXmlWriter.h"

#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace
{
    // The characters JUCE's writer passes through as they are; every other
    // one becomes an entity or a decimal character reference.
    constexpr std::array<bool, 128> plainCharacters = []
    {
        std::array<bool, 128> plain {};
        for (int c = 0; c < 128; ++c)
            plain[(size_t) c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        for (const char c : std::string_view (" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
            plain[(size_t) c] = true;
        return plain;
    }();

    void appendEscaped (std::string& out, const juce::String& text)
    {
        // Runs of plain bytes go in whole; ASCII is one byte in UTF-8.
        const auto* p = text.toRawUTF8();
        for (;;)
        {
            const auto* run = p;
            while (*p > 0 && plainCharacters[(size_t) *p])
                ++p;
            out.append (run, (size_t) (p - run));

            if (*p == 0)
                return;

            juce::CharPointer_UTF8 at (p);
            const auto c = (juce::uint32) at.getAndAdvance();
            p = at.getAddress();

            switch (c)
            {
                case '&': out += "&amp;"; break;
                case '"': out += "&quot;"; break;
                case '>': out += "&gt;"; break;
                case '<': out += "&lt;"; break;
                default:
                    out += "&#";
                    out += std::to_string (c);
                    out += ';';
                    break;
            }
        }
    }

    // A double as JUCE's var writes it. Between 1e-5 and 1e6, where every
    // parameter and setting lies, that is the value in fixed notation to as
    // many places as its magnitude allows, trailing zeros dropped (one kept),
    // or to one place when it is whole; JUCE formats it through a stream,
    // here it is formatted the same way, exactly, by to_chars. Other values
    // are left to JUCE.
    void appendDouble (std::string& out, double value)
    {
        const auto magnitude = std::abs (value);
        if (! (magnitude > 1.0e-5 && magnitude < 1.0e6))
        {
            out += juce::var (value).toString().toRawUTF8();
            return;
        }

        const auto places = [magnitude, value]
        {
            if ((double) (int) value == value) return 1;
            if (magnitude < 1.0e-4) return 20;
            if (magnitude < 1.0e-3) return 19;
            if (magnitude < 1.0e-2) return 18;
            if (magnitude < 1.0e-1) return 17;
            if (magnitude < 1.0e1)  return magnitude < 1.0 ? 16 : 15;
            if (magnitude < 1.0e2)  return 14;
            if (magnitude < 1.0e3)  return 13;
            if (magnitude < 1.0e4)  return 12;
            if (magnitude < 1.0e5)  return 11;
            return 10;
        }();

        char text[48];
        auto* end = std::to_chars (text, text + sizeof (text), value, std::chars_format::fixed, places).ptr;
        if (places > 1)
        {
            while (end[-1] == '0' && end[-2] != '.')
                --end;
        }
        out.append (text, (size_t) (end - text));
    }

    // False, with `out` part written, at a binary property: JUCE writes it
    // as base64 under another name, which may meet one already there.
    bool appendElement (std::string& out, const juce::ValueTree& tree)
    {
        const auto type = tree.getType().toString();
        out += '<';
        out += type.toRawUTF8();

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            const auto& value = tree.getProperty (name);
            if (value.isBinaryData())
                return false;

            out += ' ';
            out += name.toString().toRawUTF8();
            out += "=\"";
            if (value.isDouble())
                appendDouble (out, (double) value);
            else
                appendEscaped (out, value.toString());
            out += '"';
        }

        if (tree.getNumChildren() == 0)
        {
            out += "/>";
            return true;
        }

        out += '>';
        for (const auto& child : tree)
            if (! appendElement (out, child))
                return false;
        out += "</";
        out += type.toRawUTF8();
        out += '>';
        return true;
    }
}

void PlainXmlWriter::write (const juce::ValueTree& tree, juce::MemoryOutputStream& out, bool withHeader)
{
    if (! tree.isValid())
        return;

    std::string text;
    if (withHeader)
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

    if (appendElement (text, tree))
    {
        out.write (text.data(), text.size());
        return;
    }

    // A tree with binary data goes through JUCE's own path.
    auto format = juce::XmlElement::TextFormat().singleLine();
    if (! withHeader)
        format = format.withoutHeader();
    tree.createXml()->writeTo (out, format);
}
