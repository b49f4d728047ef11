#include "Presets/FavoritesFile.h"

#include "Platform/RegularFileRead.h"
#include "Presets/PresetTags.h"
#include "Shared/JsonNesting.h"

namespace FavoritesFile
{
    namespace
    {
        // The format nests two levels; JUCE's JSON parser recurses per level.
        constexpr int maxJsonDepth = 8;

        // Every escape starts at a "%", so one pass undoes them exactly.
        juce::String unescapeStateId (const juce::String& escaped)
        {
            juce::String id;
            id.preallocateBytes (escaped.getNumBytesAsUTF8());

            for (auto p = escaped.getCharPointer(); ! p.isEmpty();)
            {
                if (p.compareUpTo (juce::CharPointer_ASCII ("%2C"), 3) == 0)
                {
                    id << ',';
                    p += 3;
                }
                else if (p.compareUpTo (juce::CharPointer_ASCII ("%25"), 3) == 0)
                {
                    id << '%';
                    p += 3;
                }
                else
                {
                    id << p.getAndAdvance();
                }
            }

            return id;
        }
    }

    bool Snapshot::sameAs (const Snapshot& other) const
    {
        return exists == other.exists && timeMs == other.timeMs && size == other.size && text == other.text
            && readable == other.readable;
    }

    Snapshot read (const juce::File& file)
    {
        Snapshot snapshot;
        snapshot.exists = file != juce::File() && file.existsAsFile();

        if (! snapshot.exists)
            return snapshot;

        snapshot.timeMs = file.getLastModificationTime().toMilliseconds();
        snapshot.size = file.getSize();

        juce::MemoryBlock data;
        snapshot.readable = Platform::readRegularFile (file, maxFileBytes, data) == Platform::FileReadResult::ok;
        const auto* bytes = static_cast<const char*> (data.getData());

        if (snapshot.readable && data.getSize() > 0)
        {
            snapshot.readable = juce::CharPointer_UTF8::isValidString (bytes, (int) data.getSize());
            if (snapshot.readable)
                snapshot.text = juce::String::fromUTF8 (bytes, (int) data.getSize());
        }

        return snapshot;
    }

    ParseResult parse (const juce::String& text, juce::StringArray& ids)
    {
        ids.clear();
        const auto trimmed = text.trim();

        if (trimmed.isEmpty())
            return ParseResult::ids;

        if (! trimmed.startsWithChar ('{') && ! trimmed.startsWithChar ('['))
        {
            juce::StringArray pieces;
            pieces.addTokens (text, ",", {});

            for (const auto& piece : pieces)
                if (piece.trim().isNotEmpty())
                    ids.add (piece.trim());

            return ParseResult::ids;
        }

        if (! isJsonNestingWithin (trimmed, maxJsonDepth))
            return ParseResult::damaged;

        juce::var parsed;
        if (juce::JSON::parse (trimmed, parsed).failed() || parsed.getDynamicObject() == nullptr)
            return ParseResult::damaged;

        if (const auto* array = parsed.getProperty ("ids", {}).getArray())
            for (const auto& element : *array)
                if (element.getDynamicObject() == nullptr && ! element.isArray())
                    ids.add (element.toString().trim());

        return ParseResult::ids;
    }

    juce::StringArray clean (const juce::StringArray& ids)
    {
        juce::StringArray result;
        IdSet taken;
        taken.reserve ((size_t) ids.size());

        for (const auto& id : ids)
        {
            const auto trimmed = id.trim();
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

    juce::StringArray fromStateText (const juce::String& text)
    {
        juce::StringArray ids;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            auto start = p;
            while (! p.isEmpty() && *p != ',')
                ++p;
            auto end = p;
            if (! p.isEmpty())
                ++p;

            while (start.getAddress() < end.getAddress() && start.isWhitespace())
                ++start;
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

        auto* object = new juce::DynamicObject();
        object->setProperty ("version", 1);
        object->setProperty ("ids", array);
        return juce::JSON::toString (juce::var (object), true);
    }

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

        for (const auto& id : disk)
            if (inBase.count (id) == 0 && taken.insert (id).second)
                result.add (id);

        return result;
    }
}
