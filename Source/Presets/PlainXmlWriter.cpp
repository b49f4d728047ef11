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

    void appendElement (std::string& out, const juce::ValueTree& tree)
    {
        const auto type = tree.getType().toString();
        out += '<';
        out += type.toRawUTF8();

        for (int i = 0; i < tree.getNumProperties(); ++i)
        {
            const auto name = tree.getPropertyName (i);
            out += ' ';
            out += name.toString().toRawUTF8();
            out += "=\"";
            appendEscaped (out, tree.getProperty (name).toString());
            out += '"';
        }

        if (tree.getNumChildren() == 0)
        {
            out += "/>";
            return;
        }

        out += '>';
        for (const auto& child : tree)
            appendElement (out, child);
        out += "</";
        out += type.toRawUTF8();
        out += '>';
    }

    bool holdsBinaryData (const juce::ValueTree& tree)
    {
        for (int i = 0; i < tree.getNumProperties(); ++i)
            if (tree.getProperty (tree.getPropertyName (i)).isBinaryData())
                return true;

        for (const auto& child : tree)
            if (holdsBinaryData (child))
                return true;

        return false;
    }
}

void PlainXmlWriter::write (const juce::ValueTree& tree, juce::MemoryOutputStream& out, bool withHeader)
{
    auto format = juce::XmlElement::TextFormat().singleLine();
    if (! withHeader)
        format = format.withoutHeader();

    // Binary properties go in as base64 under another name, which may meet
    // one already there: JUCE's own path settles that.
    if (! tree.isValid() || holdsBinaryData (tree))
    {
        if (const auto xml = tree.createXml())
            xml->writeTo (out, format);
        return;
    }

    std::string text;
    if (withHeader)
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    appendElement (text, tree);
    out.write (text.data(), text.size());
}
