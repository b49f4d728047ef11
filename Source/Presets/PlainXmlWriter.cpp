#include "Presets/PlainXmlWriter.h"

#include <array>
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
