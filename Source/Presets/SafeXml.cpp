#include "Presets/SafeXml.h"

#include "Platform/RegularFileRead.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace SafeXml
{
    namespace
    {
        // JUCE names every element and attribute it parses through its
        // process-wide string pool, one locked lookup per name. Threads that
        // parse at once (a scan shares its files among the cores) queue here,
        // once per document, instead of meeting at that lock for each name.
        std::mutex& stringPoolUsers()
        {
            static std::mutex users;
            return users;
        }

        bool startsWith (const char* p, const char* end, const char* literal) noexcept
        {
            const auto length = std::strlen (literal);
            return (size_t) (end - p) >= length && std::memcmp (p, literal, length) == 0;
        }

        const char* findLiteral (const char* p, const char* end, const char* literal) noexcept
        {
            const auto length = std::strlen (literal);

            for (; (size_t) (end - p) >= length; ++p)
                if (std::memcmp (p, literal, length) == 0)
                    return p;

            return nullptr;
        }

        char asciiUpper (char c) noexcept
        {
            return c >= 'a' && c <= 'z' ? (char) (c - 'a' + 'A') : c;
        }

        // Only "<" can start the literal, so the search jumps from one to the next.
        // Comparing ASCII letters alone is exact: no other character upper-cases to one.
        bool containsIgnoringCase (const char* p, const char* end, const char* upperLiteral) noexcept
        {
            const auto length = std::strlen (upperLiteral);
            jassert (length > 0 && upperLiteral[0] == '<');

            while ((size_t) (end - p) >= length)
            {
                p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p) - length + 1));
                if (p == nullptr)
                    return false;

                size_t i = 1;
                while (i < length && asciiUpper (p[i]) == upperLiteral[i])
                    ++i;

                if (i == length)
                    return true;
                ++p;
            }

            return false;
        }

        bool isNameEnd (char c) noexcept
        {
            return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        // The name before an attribute's "=", found by walking back from it.
        std::string_view attributeNameBefore (const char* tagNameEnd, const char* equals) noexcept
        {
            const char* to = equals;
            while (to > tagNameEnd && isSpace (to[-1]))
                --to;

            const char* from = to;
            while (from > tagNameEnd && ! isSpace (from[-1]) && from[-1] != '"' && from[-1] != '\'' && from[-1] != '=')
                --from;

            return { from, (size_t) (to - from) };
        }

        // Walks the markup without building anything: refuses declarations,
        // counts the element depth (so that JUCE's recursive parser never sees a
        // document that could exhaust the stack), the attributes of each element
        // and the names in all (so that no tree built from it is slow to handle),
        // and checks that no element repeats an attribute and that every element
        // is closed by its own name, which JUCE does not insist on.
        bool markupIsAcceptable (const char* p, const char* end)
        {
            if (containsIgnoringCase (p, end, "<!DOCTYPE") || containsIgnoringCase (p, end, "<!ENTITY"))
                return false;

            struct Name { const char* start; size_t length; };
            std::vector<Name> open;
            std::vector<std::string_view> attributeNames;
            int names = 0;

            while (p < end)
            {
                if (*p != '<')
                {
                    p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
                    if (p == nullptr)
                        break;
                }

                if (startsWith (p, end, "<!--"))
                {
                    const auto* close = findLiteral (p + 4, end, "-->");
                    if (close == nullptr)
                        return false;
                    p = close + 3;
                    continue;
                }

                if (startsWith (p, end, "<![CDATA["))
                {
                    const auto* close = findLiteral (p + 9, end, "]]>");
                    if (close == nullptr)
                        return false;
                    p = close + 3;
                    continue;
                }

                if (startsWith (p, end, "<?"))
                {
                    // JUCE's parser loops for ever on a processing instruction
                    // followed by text inside an element; a document of ours has
                    // one only before its root.
                    if (! open.empty())
                        return false;
                    const auto* close = findLiteral (p + 2, end, "?>");
                    if (close == nullptr)
                        return false;
                    p = close + 2;
                    continue;
                }

                if (startsWith (p, end, "<!"))
                    return false;

                const bool closing = startsWith (p, end, "</");
                const char* nameStart = p + (closing ? 2 : 1);
                const char* nameEnd = nameStart;
                while (nameEnd < end && ! isNameEnd (*nameEnd))
                    ++nameEnd;

                const char* q = nameEnd;
                attributeNames.clear();

                for (; q < end; ++q)
                {
                    if (*q == '"' || *q == '\'')
                    {
                        // A value is skipped whole; an unclosed one leaves the tag unclosed.
                        const auto* close = static_cast<const char*> (std::memchr (q + 1, *q, (size_t) (end - q - 1)));
                        if (close == nullptr)
                            return false;
                        q = close;
                    }
                    else if (*q == '=')
                    {
                        if ((int) attributeNames.size() >= maxAttributesPerElement)
                            return false;
                        attributeNames.push_back (attributeNameBefore (nameEnd, q));
                    }
                    else if (*q == '>')
                    {
                        break;
                    }
                    else if (*q == '<')
                    {
                        // Not XML; JUCE would end the tag before it and read on
                        // from there as the element's content.
                        return false;
                    }
                }

                if (q >= end || nameEnd == nameStart)
                    return false;

                // JUCE keeps both of two attributes with one name; every later
                // step would then see a different one of them.
                std::sort (attributeNames.begin(), attributeNames.end());
                if (std::adjacent_find (attributeNames.begin(), attributeNames.end()) != attributeNames.end())
                    return false;

                const Name name { nameStart, (size_t) (nameEnd - nameStart) };

                if (closing)
                {
                    if (open.empty() || open.back().length != name.length
                        || std::memcmp (open.back().start, name.start, name.length) != 0)
                        return false;

                    open.pop_back();

                    if (open.empty())
                        return findLiteral (q + 1, end, "<") == nullptr;
                }
                else
                {
                    names += 1 + (int) attributeNames.size();

                    if ((int) open.size() >= maxElementDepth || names > maxNamesPerDocument)
                        return false;

                    if (q[-1] != '/')
                        open.push_back (name);
                    else if (open.empty())
                        return findLiteral (q + 1, end, "<") == nullptr;
                }

                p = q + 1;
            }

            return false;
        }
    }

    namespace
    {
        // The document's text between an optional byte-order mark and any
        // trailing zero bytes, when it is of a size to read, valid UTF-8 and
        // free of other zero bytes.
        bool checkedBytes (const void* utf8, size_t numBytes, const char*& begin, const char*& end)
        {
            if (utf8 == nullptr || numBytes == 0 || numBytes > (size_t) maxDocumentBytes)
                return false;

            begin = static_cast<const char*> (utf8);
            end = begin + numBytes;

            if (numBytes >= 3 && juce::CharPointer_UTF8::isByteOrderMark (begin))
                begin += 3;

            // A C-string terminator (the state blob ends with one) is not content;
            // a zero byte anywhere else is.
            while (end > begin && end[-1] == 0)
                --end;

            if (begin == end || std::memchr (begin, 0, (size_t) (end - begin)) != nullptr)
                return false;

            // JUCE's check walks a character at a time; the ASCII that is most
            // of a document (and always valid) is passed over eight bytes at once.
            const auto* rest = begin;
            for (std::uint64_t word = 0; end - rest >= 8; rest += 8)
            {
                std::memcpy (&word, rest, 8);
                if ((word & 0x8080808080808080ull) != 0)
                    break;
            }

            return juce::CharPointer_UTF8::isValidString (rest, (int) (end - rest));
        }

        // The same, when it also passes every check of the markup before parsing.
        bool checkedText (const void* utf8, size_t numBytes, const char*& begin, const char*& end)
        {
            return checkedBytes (utf8, numBytes, begin, end) && markupIsAcceptable (begin, end);
        }

        std::unique_ptr<juce::XmlElement> parseCheckedText (const char* begin, const char* end)
        {
            // Parsed from a string, so the document has no input source from which
            // JUCE could resolve an external entity.
            juce::XmlDocument document (juce::String::fromUTF8 (begin, (int) (end - begin)));
            std::unique_ptr<juce::XmlElement> element;
            {
                const std::lock_guard<std::mutex> guard (stringPoolUsers());
                element = document.getDocumentElement();
            }

            if (element == nullptr || document.getLastParseError().isNotEmpty())
                return {};

            return element;
        }
    }

    std::unique_ptr<juce::XmlElement> parse (const void* utf8, size_t numBytes)
    {
        const char* begin = nullptr;
        const char* end = nullptr;
        return checkedText (utf8, numBytes, begin, end) ? parseCheckedText (begin, end) : nullptr;
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    namespace
    {
        bool readBytes (const juce::File& file, juce::MemoryBlock& data)
        {
            return Platform::readRegularFile (file, maxDocumentBytes, data) == Platform::FileReadResult::ok;
        }
    }

    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file)
    {
        juce::MemoryBlock data;
        return readBytes (file, data) ? parse (data.getData(), data.getSize()) : nullptr;
    }

    juce::ValueTree readValueTree (const juce::File& file)
    {
        return readValueTree (file, nullptr);
    }

    juce::ValueTree readValueTree (const juce::File& file, PlainXmlTree::KeepAttribute keep)
    {
        juce::MemoryBlock data;
        const char* begin = nullptr;
        const char* end = nullptr;
        if (! readBytes (file, data) || ! checkedBytes (data.getData(), data.getSize(), begin, end))
            return {};

        // The files this plug-in writes are read without JUCE's parser; the
        // same tree either way. The plain reader keeps within the markup
        // check's limits itself, so only other forms need the check.
        if (juce::ValueTree tree; PlainXmlTree::build (begin, end, tree, keep))
            return tree;

        if (! markupIsAcceptable (begin, end))
            return {};

        if (auto element = parseCheckedText (begin, end))
        {
            juce::ValueTree tree;
            {
                const std::lock_guard<std::mutex> guard (stringPoolUsers());
                tree = juce::ValueTree::fromXml (*element);
            }
            PlainXmlTree::prune (tree, keep);
            return tree;
        }

        return {};
    }
}
