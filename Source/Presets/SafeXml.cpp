#include "Presets/SafeXml.h"

#include "Platform/RegularFileRead.h"
#include "Shared/Utf8Text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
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

        bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        const char* skipSpace (const char* p, const char* end) noexcept
        {
            while (p < end && isSpace (*p))
                ++p;
            return p;
        }

        // The end of a name of ASCII letters, digits and "_-:.", which JUCE
        // reads as one name whatever the locale.
        const char* skipName (const char* p, const char* end) noexcept
        {
            const auto isNameChar = [] (char c)
            {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                       || c == ':' || c == '.';
            };
            while (p < end && isNameChar (*p))
                ++p;
            return p;
        }

        // Whether every "&" from p to end starts one of XML's five named
        // references or a numeric one. JUCE's reader steps over the character
        // after a malformed reference, and looks for the ";" of an unknown
        // one as far as the document goes, quotes and tags included: either
        // would make it read the rest differently from this walk.
        bool referencesAreKnown (const char* p, const char* end) noexcept
        {
            const auto digitsThenSemicolon = [end] (const char* q, int maxDigits, bool hex)
            {
                const auto isDigit = [hex] (char c)
                {
                    return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
                };
                int digits = 0;
                for (; q < end && isDigit (*q) && digits < maxDigits; ++q)
                    ++digits;
                return digits > 0 && q < end && *q == ';';
            };

            while ((p = static_cast<const char*> (std::memchr (p, '&', (size_t) (end - p)))) != nullptr)
            {
                ++p;
                const bool known = startsWith (p, end, "amp;") || startsWith (p, end, "lt;") || startsWith (p, end, "gt;")
                                   || startsWith (p, end, "quot;") || startsWith (p, end, "apos;")
                                   || ((startsWith (p, end, "#x") || startsWith (p, end, "#X")) && digitsThenSemicolon (p + 2, 6, true))
                                   || (startsWith (p, end, "#") && digitsThenSemicolon (p + 1, 7, false));
                if (! known)
                    return false;
            }
            return true;
        }

        // Whether what follows the document element is only text, comments and
        // processing instructions, which JUCE's parser never reads (a file
        // edited by hand may carry them): a second element or any other markup
        // there is refused.
        bool onlyMiscFollows (const char* p, const char* end) noexcept
        {
            while ((p = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)))) != nullptr)
            {
                const bool comment = startsWith (p, end, "<!--");
                if (! comment && ! startsWith (p, end, "<?"))
                    return false;

                const auto* close = comment ? findLiteral (p + 4, end, "-->") : findLiteral (p + 2, end, "?>");
                if (close == nullptr)
                    return false;
                p = close + (comment ? 3 : 2);
            }
            return true;
        }

        // Walks the markup without building anything: refuses declarations,
        // tags and references outside the plain form JUCE's reader reads the
        // way this walk does (its way round malformed ones can loop for ever),
        // counts the element depth (so that JUCE's recursive parser never sees a
        // document that could exhaust the stack), the attributes of each element
        // and the names in all (so that no tree built from it is slow to handle),
        // and checks that no element repeats an attribute and that every element
        // is closed by its own name, which JUCE does not insist on.
        bool markupIsAcceptable (const char* p, const char* end, bool commentsAfterRoot)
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
                    const auto* next = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
                    if (! referencesAreKnown (p, next != nullptr ? next : end))
                        return false;
                    if (next == nullptr)
                        break;
                    p = next;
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

                // A tag as JUCE reads it: the name, then name="value" pairs (the
                // first after white space), then ">" or "/>". At anything else
                // JUCE would end the tag early and read the rest as the
                // element's content, which this walk would not have seen.
                const bool closing = startsWith (p, end, "</");
                const char* nameStart = p + (closing ? 2 : 1);
                const char* q = skipName (nameStart, end);
                if (q == nameStart)
                    return false;
                const Name name { nameStart, (size_t) (q - nameStart) };
                attributeNames.clear();
                bool empty = false;

                for (;;)
                {
                    const char* next = skipSpace (q, end);
                    if (next < end && *next == '>')
                    {
                        q = next;
                        break;
                    }
                    if (! closing && end - next >= 2 && next[0] == '/' && next[1] == '>')
                    {
                        q = next + 1;
                        empty = true;
                        break;
                    }
                    if (closing || next >= end || (next == q && attributeNames.empty()))
                        return false;

                    q = skipName (next, end);
                    if (q == next || (int) attributeNames.size() >= maxAttributesPerElement)
                        return false;
                    attributeNames.emplace_back (next, (size_t) (q - next));

                    q = skipSpace (q, end);
                    if (q >= end || *q != '=')
                        return false;
                    q = skipSpace (q + 1, end);
                    if (q >= end || (*q != '"' && *q != '\''))
                        return false;
                    const auto* close = static_cast<const char*> (std::memchr (q + 1, *q, (size_t) (end - q - 1)));
                    if (close == nullptr || ! referencesAreKnown (q + 1, close))
                        return false;
                    q = close + 1;
                }

                // JUCE keeps both of two attributes with one name; every later
                // step would then see a different one of them.
                std::sort (attributeNames.begin(), attributeNames.end());
                if (std::adjacent_find (attributeNames.begin(), attributeNames.end()) != attributeNames.end())
                    return false;

                if (closing)
                {
                    if (open.empty() || open.back().length != name.length
                        || std::memcmp (open.back().start, name.start, name.length) != 0)
                        return false;

                    open.pop_back();

                    if (open.empty())
                        return commentsAfterRoot ? onlyMiscFollows (q + 1, end) : findLiteral (q + 1, end, "<") == nullptr;
                }
                else
                {
                    names += 1 + (int) attributeNames.size();

                    if ((int) open.size() >= maxElementDepth || names > maxNamesPerDocument)
                        return false;

                    if (! empty)
                        open.push_back (name);
                    else if (open.empty())
                        return commentsAfterRoot ? onlyMiscFollows (q + 1, end) : findLiteral (q + 1, end, "<") == nullptr;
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
        // free of other zero bytes. JUCE's own check lets overlong forms
        // through, which its decoder turns into the short character: a "<"
        // the markup check never saw, or a zero that ends a value early.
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

            // The ASCII that is most of a document (and always valid) is
            // passed over eight bytes at once.
            const auto* rest = begin;
            for (std::uint64_t word = 0; end - rest >= 8; rest += 8)
            {
                std::memcpy (&word, rest, 8);
                if ((word & 0x8080808080808080ull) != 0)
                    break;
            }

            const auto restBytes = (size_t) (end - rest);
            return validUtf8PrefixBytes (rest, restBytes) == restBytes;
        }

        // The same, when it also passes every check of the markup before parsing.
        bool checkedText (const void* utf8, size_t numBytes, const char*& begin, const char*& end, bool commentsAfterRoot)
        {
            return checkedBytes (utf8, numBytes, begin, end) && markupIsAcceptable (begin, end, commentsAfterRoot);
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
        return checkedText (utf8, numBytes, begin, end, false) ? parseCheckedText (begin, end) : nullptr;
    }

    std::unique_ptr<juce::XmlElement> parse (const juce::String& text)
    {
        return parse (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    namespace
    {
        void appendUtf8 (std::string& text, std::uint32_t c)
        {
            if (c < 0x80)
            {
                text += (char) c;
                return;
            }

            const int continuationBytes = c < 0x800 ? 1 : (c < 0x10000 ? 2 : 3);
            static constexpr unsigned char leads[] = { 0, 0xc0, 0xe0, 0xf0 };
            text += (char) (leads[continuationBytes] | (c >> (6 * continuationBytes)));
            for (int i = continuationBytes - 1; i >= 0; --i)
                text += (char) (0x80 | ((c >> (6 * i)) & 0x3f));
        }

        // A file that begins with a UTF-16 byte-order mark (either byte order)
        // is turned into UTF-8 in place, as JUCE's own file reading decodes it;
        // other bytes stay as they are. False for UTF-16 that does not decode:
        // an odd number of bytes, or a surrogate without its partner.
        bool decodeUtf16 (juce::MemoryBlock& data)
        {
            const auto* bytes = static_cast<const unsigned char*> (data.getData());
            const auto size = data.getSize();
            const bool little = size >= 2 && bytes[0] == 0xff && bytes[1] == 0xfe;
            const bool big = size >= 2 && bytes[0] == 0xfe && bytes[1] == 0xff;
            if (! little && ! big)
                return true;
            if (size % 2 != 0)
                return false;

            const auto unitAt = [bytes, little] (size_t i) -> std::uint32_t
            {
                return little ? (std::uint32_t) (bytes[i] | (bytes[i + 1] << 8)) : (std::uint32_t) ((bytes[i] << 8) | bytes[i + 1]);
            };

            std::string text;
            text.reserve (size + size / 2);

            for (size_t i = 2; i < size; i += 2)
            {
                auto c = unitAt (i);

                if (c >= 0xdc00 && c <= 0xdfff)
                    return false;

                if (c >= 0xd800 && c <= 0xdbff)
                {
                    if (i + 2 >= size)
                        return false;
                    const auto low = unitAt (i + 2);
                    if (low < 0xdc00 || low > 0xdfff)
                        return false;
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                    i += 2;
                }

                appendUtf8 (text, c);
            }

            data.replaceAll (text.data(), text.size());
            return true;
        }

        bool readBytes (const juce::File& file, juce::MemoryBlock& data)
        {
            return Platform::readRegularFile (file, maxDocumentBytes, data) == Platform::FileReadResult::ok
                   && decodeUtf16 (data);
        }
    }

    std::unique_ptr<juce::XmlElement> readFile (const juce::File& file)
    {
        juce::MemoryBlock data;
        const char* begin = nullptr;
        const char* end = nullptr;
        return readBytes (file, data) && checkedText (data.getData(), data.getSize(), begin, end, true)
                   ? parseCheckedText (begin, end)
                   : nullptr;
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

        if (! markupIsAcceptable (begin, end, true))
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
