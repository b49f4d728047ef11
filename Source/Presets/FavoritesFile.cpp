/*
 * Converts the favourites list between its forms: file content to a Snapshot, text to ids, and ids
 * to JSON or to the comma-separated text of the plug-in state; it also merges three versions of
 * the list. The functions share no mutable state, and nothing here writes a file. Text that starts
 * like JSON is checked for nesting and number range before the parser sees it. When it does not
 * yield an object, ids are recovered from its first complete value or, failing that, from the
 * cut-off text with its brackets closed. Dropping duplicates and unsuitable ids is left to clean.
 */
#include "Presets/FavoritesFile.h"

#include "Platform/RegularFileRead.h"
#include "Presets/PresetTags.h"
#include "Shared/JsonNesting.h"
#include "Shared/JsonNumbers.h"
#include "Shared/JsonStringTracker.h"
#include "Shared/Utf8Text.h"

#include <cstring>
#include <string>
#include <vector>

namespace FavoritesFile
{
    namespace
    {
        // The format nests two levels; JUCE's JSON parser recurses per level.
        constexpr int maxJsonDepth = 8;

        // Every escape starts at a "%", so one pass undoes them exactly. The
        // escapes are ASCII, so the pass goes over bytes, into a std::string:
        // a juce::String measures its whole text at every append, which on an
        // id as long as the size limit took seconds.
        juce::String unescapeStateId (const juce::String& escaped)
        {
            const auto* p = escaped.toRawUTF8();
            std::string id;
            // Each escape shrinks from three bytes to one, so the result never outgrows this
            // reservation.
            id.reserve (std::strlen (p));

            while (*p != 0)
            {
                if (std::strncmp (p, "%2C", 3) == 0)
                {
                    id += ',';
                    p += 3;
                }
                else if (std::strncmp (p, "%25", 3) == 0)
                {
                    // The "%" is written and the pass moves on behind the escape, so "a%252Cb"
                    // becomes "a%2Cb" and not "a,b". A "%" that starts neither escape is copied as
                    // it is.
                    id += '%';
                    p += 3;
                }
                else
                {
                    id += *p++;
                }
            }

            return juce::String::fromUTF8 (id.data(), (int) id.size());
        }

        // JUCE's JSON parser reads each half of an escaped surrogate pair as a
        // character of its own; joined, the id is the one that was written.
        juce::String joinSurrogatePairs (const juce::String& text)
        {
            const auto isHigh = [] (juce::juce_wchar c) { return c >= 0xd800 && c <= 0xdbff; };
            const auto isLow = [] (juce::juce_wchar c) { return c >= 0xdc00 && c <= 0xdfff; };

            // A surrogate's UTF-8 form starts with the byte 0xED.
            if (std::strchr (text.toRawUTF8(), '\xed') == nullptr)
                return text;

            std::vector<juce::juce_wchar> joined;
            joined.reserve ((size_t) text.length() + 1);

            for (auto p = text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                // For the pair D83D DE00 this gives 0x10000 + 0xF400 + 0x200 = 0x1F600. At the end
                // of the text *p is 0, which is not a low surrogate, so a high one left alone
                // there is kept unchanged.
                if (isHigh (c) && isLow (*p))
                    joined.push_back ((juce::juce_wchar) (0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00)));
                else
                    joined.push_back (c);
            }

            // The UTF-32 pointer below reads up to a zero, so the buffer has to end with one.
            joined.push_back (0);
            return juce::String (juce::CharPointer_UTF32 (joined.data()));
        }

        bool mayParse (const juce::String& json)
        {
            return isJsonNestingWithin (json, maxJsonDepth) && areJsonNumbersWithinRange (json);
        }

        // Adds nothing when the value is not an array, as with a missing "ids". Nested objects and
        // arrays are skipped, while a number is taken as its text, so 42 becomes "42". Blank ids
        // can still get through here.
        void addElements (const juce::var& array, juce::StringArray& ids)
        {
            if (const auto* elements = array.getArray())
                for (const auto& element : *elements)
                    if (element.getDynamicObject() == nullptr && ! element.isArray())
                        ids.add (joinSurrogatePairs (element.toString()).trim());
        }

        // The text up to the end of its first complete object or array, with
        // strings skipped as the nesting check skips them; empty when none
        // closes. Bytes, as quotes and brackets are ASCII.
        juce::String firstJsonValue (const juce::String& text)
        {
            const auto* start = text.toRawUTF8();
            int depth = 0;
            JsonStringTracker strings;

            for (const auto* p = start; *p != 0; ++p)
            {
                const auto c = *p;

                // The cast through unsigned char keeps bytes from 0x80 up from turning negative
                // where char is signed.
                if (strings.isInString ((juce::juce_wchar) (unsigned char) c))
                    continue;

                if (c == '{' || c == '[')
                {
                    // The caller passes text that starts with a bracket, so depth is 1 after the
                    // first byte and returns to 0 where that bracket closes: "[1,2]x" gives
                    // "[1,2]". The two kinds of bracket are counted alike; a mismatch is left for
                    // the parser to reject.
                    ++depth;
                }
                else if ((c == '}' || c == ']') && --depth == 0)
                {
                    return juce::String::fromUTF8 (start, (int) (p + 1 - start));
                }
            }

            return {};
        }

        // A text cut short, as a write that stopped part way leaves it: the text
        // up to the end of its last complete string or bracket, with the
        // brackets still open there closed. Empty when nothing completes or the
        // nesting is deeper than the parser is given anyway.
        juce::String closedAtLastValue (const juce::String& text)
        {
            const auto* start = text.toRawUTF8();
            std::string open, openAtCut;
            const char* cut = nullptr;
            JsonStringTracker strings;

            for (const auto* p = start; *p != 0; ++p)
            {
                const auto c = *p;

                if (strings.isInString ((juce::juce_wchar) (unsigned char) c))
                {
                    // In a string but no longer open means that this byte is the closing quote, so
                    // the text can be cut right behind it.
                    if (! strings.isOpen())
                    {
                        cut = p + 1;
                        // The open brackets are remembered as of the cut, because those opened
                        // later are cut off with the tail: for ["a", [ only the first one must be
                        // closed.
                        openAtCut = open;
                    }
                    continue;
                }

                if (c == '{' || c == '[')
                {
                    if (open.size() == (size_t) maxJsonDepth)
                        return {};

                    open.push_back (c == '{' ? '}' : ']');
                }
                else if ((c == '}' || c == ']') && ! open.empty())
                {
                    open.pop_back();
                    cut = p + 1;
                    openAtCut = open;
                }
            }

            if (cut == nullptr)
                return {};

            // The innermost bracket closes first, hence the reversed order. {"ids": ["a", "b is
            // cut behind "a" with } and ] pending, and becomes {"ids": ["a"]}. A cut right behind
            // a key gives text that does not parse, and then no ids are recovered.
            return juce::String::fromUTF8 (start, (int) (cut - start))
                   + juce::String (std::string (openAtCut.rbegin(), openAtCut.rend()));
        }

        // Tries the first complete value, and closes the text by force only if there is none. A
        // top-level array counts as the list itself, an object through its "ids". The list stays
        // empty if the checks or the parser refuse the text.
        juce::StringArray recoverIds (const juce::String& json)
        {
            juce::StringArray ids;
            auto head = firstJsonValue (json);
            if (head.isEmpty())
                head = closedAtLastValue (json);
            juce::var parsed;

            if (head.isNotEmpty() && mayParse (head) && juce::JSON::parse (head, parsed).wasOk())
                addElements (parsed.isArray() ? parsed : parsed.getProperty ("ids", {}), ids);

            return ids;
        }
    }

    // Comparing the text catches a rewrite that leaves both time and size the same, such as
    // swapping two ids within one second.
    bool Snapshot::sameAs (const Snapshot& other) const
    {
        return exists == other.exists && timeMs == other.timeMs && size == other.size && text == other.text
            && readable == other.readable && regularFile == other.regularFile;
    }

    Snapshot read (const juce::File& file)
    {
        Snapshot snapshot;
        snapshot.exists = file != juce::File() && file.existsAsFile();

        // A missing file keeps the defaults, so it counts as readable with empty text and parses
        // to an empty list, not to a damaged one.
        if (! snapshot.exists)
            return snapshot;

        // Time and size are taken before the content. If another writer gets in between, the new
        // text is stored with the old stamp, so a later read can still show up as a change.
        snapshot.timeMs = file.getLastModificationTime().toMilliseconds();
        snapshot.size = file.getSize();

        juce::MemoryBlock data;
        const auto result = Platform::readRegularFile (file, maxFileBytes, data);
        // Other failures, such as a file over the size limit, still leave this true; readable is
        // what tells them apart.
        snapshot.regularFile = result != Platform::FileReadResult::notRegularFile && result != Platform::FileReadResult::missing;
        snapshot.readable = result == Platform::FileReadResult::ok;

        if (snapshot.readable)
        {
            const auto validBytes = validUtf8PrefixBytes (data.getData(), data.getSize());
            snapshot.readable = validBytes == data.getSize();
            snapshot.text = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), (int) validBytes);
        }

        return snapshot;
    }

    // The first character other than white space decides between JSON and the plain list. Empty
    // text is a valid empty list, and whatever ids held before is cleared in each case.
    ParseResult parse (const juce::String& text, juce::StringArray& ids)
    {
        ids.clear();
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            return ParseResult::ids;

        if (! trimmed.startsWithChar ('{') && ! trimmed.startsWithChar ('['))
        {
            juce::StringArray pieces;
            // No quote characters are given, so quotes are ordinary text and do not protect a
            // comma. "a, b,,c" gives a, b and c. Escapes are not undone here, unlike in
            // fromStateText.
            pieces.addTokens (text, ",", {});

            for (const auto& piece : pieces)
                if (piece.trim().isNotEmpty())
                    ids.add (piece.trim());

            return ParseResult::ids;
        }

        juce::var parsed;
        // The order matters: mayParse has to refuse the text before the parser runs on it. An
        // array such as ["a"] parses but is not an object, so it is reported as damaged with "a"
        // recovered.
        if (! mayParse (trimmed) || juce::JSON::parse (trimmed, parsed).failed() || parsed.getDynamicObject() == nullptr)
        {
            ids = recoverIds (trimmed);
            return ParseResult::damaged;
        }

        addElements (parsed.getProperty ("ids", {}), ids);
        return ParseResult::ids;
    }

    ParseResult parse (const Snapshot& snapshot, juce::StringArray& ids)
    {
        // Parsed even when the snapshot is not readable, so that the ids from the valid first part
        // of the text still reach the caller.
        const auto result = parse (snapshot.text, ids);
        return snapshot.readable ? result : ParseResult::damaged;
    }

    juce::StringArray clean (const juce::StringArray& ids)
    {
        juce::StringArray result;
        IdSet taken;
        taken.reserve ((size_t) ids.size());

        for (const auto& id : ids)
        {
            const auto trimmed = id.trim();
            // insert reports whether the id was new, so the first occurrence keeps its place in
            // the order. The comparison is case-sensitive: "A" and "a" are two ids.
            if (isFavoritableId (trimmed) && taken.insert (trimmed).second)
                result.add (trimmed);
        }

        return result;
    }

    juce::String toStateText (const juce::StringArray& ids)
    {
        juce::StringArray escaped;
        escaped.ensureStorageAllocated (ids.size());
        for (const auto& id : ids)
            escaped.add (id.containsAnyOf ("%,") ? id.replace ("%", "%25").replace (",", "%2C") : id);

        return escaped.joinIntoString (",");
    }

    // Walks the text once and narrows each piece by moving its two ends, so a string is made only
    // for pieces that are kept. " a , ,b%2Cc" gives "a" and "b,c".
    juce::StringArray fromStateText (const juce::String& text)
    {
        juce::StringArray ids;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto start = p;
            while (! p.isEmpty() && *p != ',')
                ++p;
            // end stays at the comma while p steps over it to the start of the next piece.
            auto end = p;
            if (! p.isEmpty())
                ++p;

            while (start.getAddress() < end.getAddress() && start.isWhitespace())
                ++start;
            // The address check comes first, so end - 1 never steps back past the start of the
            // piece.
            while (end.getAddress() > start.getAddress() && (end - 1).isWhitespace())
                --end;
            if (start.getAddress() == end.getAddress())
                continue;

            const juce::String piece (start, end);
            ids.add (piece.containsChar ('%') ? unescapeStateId (piece) : piece);
        }

        return ids;
    }

    juce::String toJson (const juce::StringArray& ids)
    {
        juce::Array<juce::var> array;
        for (const auto& id : ids)
            array.add (id);

        // The juce::var made from the pointer below takes shared ownership and frees the object.
        auto* object = new juce::DynamicObject();
        object->setProperty ("version", 1);
        object->setProperty ("ids", array);
        return juce::JSON::toString (juce::var (object), true);
    }

    // With base a b, local a c and disk b d the result is c d: a was removed from the file, b was
    // removed locally, c is new here and d is new in the file. Local ids come first in their own
    // order, then the additions from disk.
    juce::StringArray merge (const juce::StringArray& base, const juce::StringArray& local, const juce::StringArray& disk)
    {
        const IdSet inBase (base.begin(), base.end());
        const IdSet onDisk (disk.begin(), disk.end());
        juce::StringArray result;
        IdSet taken;
        taken.reserve ((size_t) (local.size() + disk.size()));

        for (const auto& id : local)
        {
            if (! (inBase.count (id) > 0 && onDisk.count (id) == 0))
            {
                result.add (id);
                taken.insert (id);
            }
        }

        // An id that is in base but no longer in local was removed here, so its copy on disk must
        // not bring it back. taken keeps out ids that both sides added.
        for (const auto& id : disk)
            if (inBase.count (id) == 0 && taken.insert (id).second)
                result.add (id);

        return result;
    }
}
