#include "Presets/PlainXmlTree.h"

#include "Presets/SafeXml.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace PlainXmlTree
{
    namespace
    {
        bool isSpace (char c) noexcept
        {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n';
        }

        // The characters of a name, looked up: every byte of a name is tested.
        constexpr auto nameChars = []
        {
            std::array<bool, 256> table {};
            for (int c = 0; c < 256; ++c)
                table[(size_t) c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                                    || c == '_' || c == '-' || c == '.';
            return table;
        }();

        bool isNameChar (char c) noexcept
        {
            return nameChars[(unsigned char) c];
        }

        bool startsWith (const char* p, const char* end, std::string_view literal) noexcept
        {
            return (size_t) (end - p) >= literal.size() && std::string_view (p, literal.size()) == literal;
        }

        void appendUtf8 (std::string& out, juce::uint32 c)
        {
            if (c < 0x80)
            {
                out += (char) c;
            }
            else if (c < 0x800)
            {
                out += (char) (0xc0 | (c >> 6));
                out += (char) (0x80 | (c & 0x3f));
            }
            else if (c < 0x10000)
            {
                out += (char) (0xe0 | (c >> 12));
                out += (char) (0x80 | ((c >> 6) & 0x3f));
                out += (char) (0x80 | (c & 0x3f));
            }
            else
            {
                out += (char) (0xf0 | (c >> 18));
                out += (char) (0x80 | ((c >> 12) & 0x3f));
                out += (char) (0x80 | ((c >> 6) & 0x3f));
                out += (char) (0x80 | (c & 0x3f));
            }
        }

        // The names met so far, for every thread: documents of one kind share a
        // few dozen, and a look-up here only shares a lock with other readers,
        // where JUCE's string pool takes its lock for each look-up alone.
        class NameTable
        {
        public:
            static NameTable& get()
            {
                static NameTable table;
                return table;
            }

            juce::Identifier identifierFor (std::string_view text)
            {
                const std::string key (text);
                {
                    const std::shared_lock<std::shared_mutex> reading (lock);
                    if (const auto found = names.find (key); found != names.end())
                        return found->second;
                }

                const juce::Identifier identifier (juce::String::fromUTF8 (text.data(), (int) text.size()));
                const std::unique_lock<std::shared_mutex> writing (lock);
                // Bounded: names beyond it (only hostile files have so many) come from the pool each time.
                if (names.size() < maxNames)
                    names.emplace (key, identifier);
                return identifier;
            }

        private:
            static constexpr size_t maxNames = 4096;
            std::shared_mutex lock;
            std::unordered_map<std::string, juce::Identifier> names;
        };

        // Each distinct name of a document, with the last element that
        // carried it as an attribute.
        struct Name
        {
            std::optional<juce::Identifier> identifier;
            int lastElement = -1;
        };

        // The distinct names of a document, by their text in it: open
        // addressing over a table of a power of two, at most half full. A
        // document names a few dozen names hundreds of times each, where
        // std::unordered_map's hash and its division to a bucket took a
        // third of the reading. An entry moves when the table grows.
        class Names
        {
        public:
            Name& operator[] (std::string_view text)
            {
                if (2 * (used + 1) > slots.size())
                    grow();

                auto& slot = find (text);
                if (slot.first.empty())
                {
                    slot.first = text;
                    ++used;
                }
                return slot.second;
            }

        private:
            using Slot = std::pair<std::string_view, Name>;

            // From the length and the first and last eight bytes (names are never empty).
            static size_t hash (std::string_view text) noexcept
            {
                std::uint64_t head = 0, tail = 0;
                const auto bytes = std::min<size_t> (text.size(), 8);
                std::memcpy (&head, text.data(), bytes);
                std::memcpy (&tail, text.data() + text.size() - bytes, bytes);
                const auto mixed = head * 0x9e3779b97f4a7c15ull ^ (tail + text.size()) * 0xc2b2ae3d27d4eb4full;
                return (size_t) (mixed ^ mixed >> 29);
            }

            Slot& find (std::string_view text) noexcept
            {
                const auto mask = slots.size() - 1;
                for (auto i = hash (text) & mask;; i = (i + 1) & mask)
                    if (slots[i].first.empty() || slots[i].first == text)
                        return slots[i];
            }

            void grow()
            {
                std::vector<Slot> old (std::max<size_t> (64, 2 * slots.size()));
                old.swap (slots);
                for (auto& slot : old)
                    if (! slot.first.empty())
                        find (slot.first) = std::move (slot);
            }

            std::vector<Slot> slots;
            size_t used = 0;
        };

        class Reader
        {
        public:
            Reader (const char* begin, const char* endToUse, KeepAttribute keepToUse)
                : p (begin), end (endToUse), keep (keepToUse) {}

            bool document (juce::ValueTree& result)
            {
                skipSpace();
                if (startsWith (p, end, "<?xml"))
                {
                    const auto* start = p;
                    if (! skipPast ("?>") || std::memchr (start + 1, '<', (size_t) (p - start - 1)) != nullptr)
                        return false;
                    skipSpace();
                }

                // What follows the document element is never read, as by
                // JUCE, but markup there is refused, as by SafeXml's check.
                return element (result, 0, {}) && std::memchr (p, '<', (size_t) (end - p)) == nullptr;
            }

        private:
            // Moves past the next `terminator`; false when there is none.
            bool skipPast (std::string_view terminator) noexcept
            {
                const auto at = std::string_view (p, (size_t) (end - p)).find (terminator);
                if (at == std::string_view::npos)
                    return false;
                p += at + terminator.size();
                return true;
            }

            void skipSpace() noexcept
            {
                while (p < end && isSpace (*p))
                    ++p;
            }

            std::string_view name() noexcept
            {
                const auto* start = p;
                while (p < end && isNameChar (*p))
                    ++p;
                return { start, (size_t) (p - start) };
            }

            Name& nameEntry (std::string_view text)
            {
                return names[text];
            }

            // Each distinct name is looked up once. The reference, used at
            // once, saves the shared count of the name's text a raise and a drop.
            const juce::Identifier& identifierFor (Name& entry, std::string_view text)
            {
                if (! entry.identifier.has_value())
                    entry.identifier = NameTable::get().identifierFor (text);
                return *entry.identifier;
            }

            // A character reference as JUCE reads it, for the code points that
            // make a character; anything else is left to JUCE.
            bool characterReference (std::string& out)
            {
                const bool hex = p < end && (*p == 'x' || *p == 'X');
                if (hex)
                    ++p;

                juce::uint32 code = 0;
                int digits = 0;
                for (; p < end && *p != ';'; ++p, ++digits)
                {
                    const auto value = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
                    if (value < 0 || (! hex && value > 9) || digits >= (hex ? 6 : 7))
                        return false;
                    code = code * (hex ? 16u : 10u) + (juce::uint32) value;
                }

                if (p >= end || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
                    return false;

                ++p;
                appendUtf8 (out, code);
                return true;
            }

            bool entity (std::string& out)
            {
                static constexpr std::pair<std::string_view, char> named[] = {
                    { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' }, { "lt;", '<' }, { "gt;", '>' }
                };

                for (const auto& [text, character] : named)
                {
                    if (startsWith (p, end, text))
                    {
                        p += text.size();
                        out += character;
                        return true;
                    }
                }

                if (p < end && *p == '#')
                {
                    ++p;
                    return characterReference (out);
                }

                return false;
            }

            // From just after the opening quote to just after the closing one;
            // the value is made only when wanted.
            bool quotedValue (juce::String* value)
            {
                const auto* start = p;
                const auto* quote = static_cast<const char*> (std::memchr (p, '"', (size_t) (end - p)));
                if (quote == nullptr)
                    return false;

                // JUCE's writer escapes every '<'; one left raw could hide a declaration.
                if (std::memchr (p, '<', (size_t) (quote - p)) != nullptr)
                    return false;

                const auto* ampersand = static_cast<const char*> (std::memchr (p, '&', (size_t) (quote - p)));
                p = ampersand != nullptr ? ampersand : quote;

                if (p == quote)
                {
                    if (value != nullptr)
                        *value = juce::String::fromUTF8 (start, (int) (p - start));
                    ++p;
                    return true;
                }

                std::string decoded (start, (size_t) (p - start));
                while (p < end && *p != '"')
                {
                    if (*p == '&')
                    {
                        ++p;
                        if (! entity (decoded))
                            return false;
                    }
                    else
                    {
                        decoded += *p++;
                    }
                }

                if (p >= end)
                    return false;

                ++p;
                if (value != nullptr)
                    *value = juce::String::fromUTF8 (decoded.data(), (int) decoded.size());
                return true;
            }

            // Within the limits SafeXml's markup check sets (depth, attributes
            // per element, names in all, no attribute twice, each element
            // closed by its own name), so that a document built here passes it.
            bool element (juce::ValueTree& result, int depth, std::string_view parent)
            {
                if (p >= end || *p != '<' || depth >= SafeXml::maxElementDepth)
                    return false;
                ++p;

                const auto type = name();
                if (type.empty() || ++namesRead > SafeXml::maxNamesPerDocument)
                    return false;

                juce::ValueTree node (identifierFor (nameEntry (type), type));
                const int serial = ++elementsRead;
                int attributes = 0;

                for (;;)
                {
                    skipSpace();
                    if (startsWith (p, end, "/>"))
                    {
                        p += 2;
                        result = node;
                        return true;
                    }

                    if (p < end && *p == '>')
                    {
                        ++p;
                        break;
                    }

                    const auto attribute = name();
                    if (attribute.empty() || ++attributes > SafeXml::maxAttributesPerElement
                        || ++namesRead > SafeXml::maxNamesPerDocument)
                        return false;

                    auto& entry = nameEntry (attribute);
                    if (entry.lastElement == serial)
                        return false;
                    entry.lastElement = serial;

                    skipSpace();
                    if (p >= end || *p != '=')
                        return false;
                    ++p;
                    skipSpace();
                    if (p >= end || *p != '"')
                        return false;
                    ++p;

                    if (keep != nullptr && ! keep (depth, parent, type, attribute))
                    {
                        if (! quotedValue (nullptr))
                            return false;
                        continue;
                    }

                    juce::String value;
                    if (! quotedValue (&value))
                        return false;
                    node.setProperty (identifierFor (entry, attribute), value, nullptr);
                }

                for (;;)
                {
                    skipSpace();
                    if (startsWith (p, end, "</"))
                    {
                        p += 2;
                        if (name() != type)
                            return false;
                        skipSpace();
                        if (p >= end || *p != '>')
                            return false;
                        ++p;
                        result = node;
                        return true;
                    }

                    if (! startsWith (p, end, "<") || p + 1 >= end || ! isNameChar (p[1]))
                        return false;

                    juce::ValueTree child;
                    if (! element (child, depth + 1, type))
                        return false;
                    node.appendChild (child, nullptr);
                }
            }

            const char* p;
            const char* const end;
            const KeepAttribute keep;
            Names names;
            int namesRead = 0, elementsRead = 0;
        };
    }

    bool build (const char* begin, const char* end, juce::ValueTree& result, KeepAttribute keep)
    {
        juce::ValueTree tree;
        if (! Reader (begin, end, keep).document (tree))
            return false;

        result = tree;
        return true;
    }

    namespace
    {
        void pruneBelow (juce::ValueTree& node, int depth, std::string_view parent, KeepAttribute keep)
        {
            const auto type = node.getType().toString();
            const std::string_view typeText (type.toRawUTF8(), type.getNumBytesAsUTF8());

            for (int i = node.getNumProperties(); --i >= 0;)
            {
                const auto name = node.getPropertyName (i).toString();
                if (! keep (depth, parent, typeText, std::string_view (name.toRawUTF8(), name.getNumBytesAsUTF8())))
                    node.removeProperty (node.getPropertyName (i), nullptr);
            }

            for (auto child : node)
                pruneBelow (child, depth + 1, typeText, keep);
        }
    }

    void prune (juce::ValueTree& tree, KeepAttribute keep)
    {
        if (tree.isValid() && keep != nullptr)
            pruneBelow (tree, 0, {}, keep);
    }
}
