#pragma once

#include <juce_core/juce_core.h>

#include <unordered_set>

// The favourites file's text form and the merge that keeps stars set by other
// plug-in instances that share the file.
namespace FavoritesFile
{
    // Ids looked up by hash: lists may hold many thousands, and a search of the
    // list for each of them would take quadratic time.
    struct IdHash
    {
        size_t operator() (const juce::String& id) const noexcept { return (size_t) id.hashCode64(); }
    };
    using IdSet = std::unordered_set<juce::String, IdHash>;

    // The file is a one-line JSON object; anything much larger is not ours.
    inline constexpr juce::int64 maxFileBytes = 1024 * 1024;

    // What the file held when it was last read or written. File times may
    // have one-second resolution, so the size and the text are kept as well.
    // readable is false when something is there but its text is not known:
    // not a regular file, unreadable, over maxFileBytes or not UTF-8; of
    // bytes that are not all UTF-8, text holds those before the first that
    // is not. regularFile: what is there is a regular file.
    struct Snapshot
    {
        bool exists = false;
        juce::int64 timeMs = 0;
        juce::int64 size = 0;
        juce::String text;
        bool readable = true;
        bool regularFile = false;

        bool sameAs (const Snapshot& other) const;
    };

    // The time, size and text of what is at the path; never waits on a pipe.
    Snapshot read (const juce::File& file);

    enum class ParseResult
    {
        ids,    // ids read (possibly none)
        damaged // not our object: ids holds what could be recovered from it
    };

    // A JSON object's "ids" array (elements as text); text that is not JSON as
    // a comma-separated list. Text that starts like JSON but does not parse
    // safely to an object (nesting, numbers the parser cannot take) is
    // damaged; its ids are then those of its first complete object (its "ids")
    // or array (its elements), if that parses. Pairs of UTF-16 surrogates, as
    // JSON escapes write a character beyond U+FFFF, become that character.
    ParseResult parse (const juce::String& text, juce::StringArray& ids);

    // parse of the snapshot's text; damaged whenever the text is not known in
    // full, with the ids recovered from what is.
    ParseResult parse (const Snapshot& snapshot, juce::StringArray& ids);

    // Trimmed; empty ids, "factory.default" in any letter case and later
    // duplicates dropped.
    juce::StringArray clean (const juce::StringArray& ids);

    // The form the plug-in state keeps the list in: ids joined with ",", where
    // a "%" or "," inside an id is written "%25" or "%2C". An older state,
    // written without escapes, reads as before unless an id held "%25" or "%2C".
    juce::String toStateText (const juce::StringArray& ids);
    // Pieces trimmed, blank ones dropped, escapes undone.
    juce::StringArray fromStateText (const juce::String& text);

    // {"version": 1, "ids": [...]} on one line.
    juce::String toJson (const juce::StringArray& ids);

    // Three-way merge: the local list, plus ids that another writer added to
    // the file since base, minus ids that another writer removed since base.
    juce::StringArray merge (const juce::StringArray& base, const juce::StringArray& local, const juce::StringArray& disk);
}
