/*
 * Builds the plug-in's folder paths and turns preset and pack names into files and folders below
 * them. Path steps go through childFileInside, which answers an empty File for a step it refuses
 * and refuses an empty folder too, so one failed step leaves the rest of the chain empty. Names
 * for new files and folders pass through sanitiseFileNameComponent first, while existingPackFolder
 * takes the pieces unchanged. Paths are rebuilt at every call; only ensurePresetFolders and
 * createPackFolder create folders.
 */
#include "Presets/PresetFolders.h"

#include "Platform/DataFolder.h"

#include <vector>

juce::File getDataFolder()
{
    return childFileInside (childFileInside (Platform::getRoamingAppDataFolder(), "DORVANE"), "Trellum");
}

juce::File getPresetsFolder()
{
    return childFileInside (getDataFolder(), "Presets");
}

juce::File getUserPresetsFolder()
{
    return childFileInside (getPresetsFolder(), userPackName);
}

juce::File getPacksFolder()
{
    return childFileInside (getPresetsFolder(), "Packs");
}

juce::File getFavoritesFile()
{
    return childFileInside (getDataFolder(), "favorites.json");
}

void ensurePresetFolders()
{
    for (const auto& folder : { getPresetsFolder(), getUserPresetsFolder(), getPacksFolder() })
        if (folder != juce::File() && ! folder.isDirectory())
            folder.createDirectory();
}

namespace
{
    bool isLineOrTabControl (juce::juce_wchar c)
    {
        // Tab to carriage return and 0x85 also fall in the ranges of isDroppedFromFileNames, so
        // this test must come first: A, tab, B becomes "A B", not "AB".
        return (c >= 0x09 && c <= 0x0d) || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

    // Characters that are invisible or reorder the text around them: a file
    // manager would show a name other than the one stored.
    bool isDroppedFromFileNames (juce::juce_wchar c)
    {
        return c < 0x20 || (c >= 0x7f && c <= 0x9f)
               || c == 0x061c || c == 0x200e || c == 0x200f
               || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
               || c == 0xfeff;
    }

    bool isReservedInFileNames (juce::juce_wchar c)
    {
        return juce::String ("<>:\"/\\|?*").containsChar (c);
    }

    // Blanks go at both ends; dots only at the start, where they would hide
    // the file (and "." and ".." name no file). A trailing dot is the name's own.
    juce::String trimmedOfBlanksAndLeadingDots (const juce::String& text)
    {
        // Dots and blanks may alternate: " . .name" becomes "name". Text of nothing else moves
        // start to the terminator, and the result is empty.
        auto start = text.getCharPointer();
        while (! start.isEmpty() && (*start == '.' || start.isWhitespace()))
            ++start;

        auto end = start.findTerminatingNull();
        while (end > start && juce::CharacterFunctions::isWhitespace (*(end - 1)))
            --end;

        return juce::String (start, end);
    }

    juce::String cutToUtf8Bytes (const juce::String& text, int maxBytes)
    {
        if ((int) text.getNumBytesAsUTF8() <= maxBytes)
            return text;

        juce::String result;
        int bytes = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;
            // Counted before appending, so a character is kept whole or not at all: at a limit of
            // 120, 119 ASCII letters and a two-byte character would make 121, and 119 bytes
            // remain.
            bytes += (int) juce::CharPointer_UTF8::getBytesRequiredFor (c);
            if (bytes > maxBytes)
                break;
            result += c;
        }

        return result;
    }
}

juce::String sanitiseFileNameComponent (const juce::String& text)
{
    // Collected apart: a juce::String measures its whole text at every
    // append, and a name read from a file may be as long as the file.
    std::vector<juce::juce_wchar> mapped;
    // A character takes at least one UTF-8 byte, so this holds them all plus the closing zero that
    // CharPointer_UTF32 needs.
    mapped.reserve (text.getNumBytesAsUTF8() + 1);

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (isLineOrTabControl (c))
            mapped.push_back (' ');
        else if (isReservedInFileNames (c))
            mapped.push_back ('_');
        else if (! isDroppedFromFileNames (c))
            mapped.push_back (c);
    }

    mapped.push_back (0);
    const juce::String joined (juce::CharPointer_UTF32 (mapped.data()));
    // Trimmed first so that leading blanks and dots use up none of the bytes, and again because
    // the cut may end just behind a blank.
    return trimmedOfBlanksAndLeadingDots (cutToUtf8Bytes (trimmedOfBlanksAndLeadingDots (joined), maxFileNameComponentBytes));
}

juce::StringArray splitPackPath (const juce::String& packPath)
{
    juce::StringArray pieces;
    // No quote characters are given, so a slash between quotes still splits. Kept pieces are not
    // trimmed, because existingPackFolder looks for the exact names on disk.
    pieces.addTokens (packPath, "/\\", {});

    juce::StringArray result;
    for (const auto& piece : pieces)
        if (piece.trim().isNotEmpty())
            result.add (piece);

    return result;
}

namespace
{
    juce::StringArray sanitisedPackPieces (const juce::String& packPath)
    {
        juce::StringArray result;

        for (const auto& piece : splitPackPath (packPath))
        {
            // For example "../A/ B?" gives "A" and "B_": the first piece is all dots and ends up
            // empty.
            const auto clean = sanitiseFileNameComponent (piece);
            if (clean.isNotEmpty() && clean != "." && clean != "..")
                result.add (clean);
        }

        return result;
    }
}

juce::String normalizePackName (const juce::String& text)
{
    const auto pieces = sanitisedPackPieces (text);
    return pieces.isEmpty() ? juce::String (userPackName) : pieces.joinIntoString ("/");
}

juce::File createPackFolder (const juce::File& base, const juce::String& packPath)
{
    if (! base.isDirectory())
        base.createDirectory();

    auto folder = base;

    for (const auto& piece : sanitisedPackPieces (packPath))
    {
        folder = childFileInside (folder, piece);
        if (! folder.isDirectory())
            folder.createDirectory();
    }

    return folder;
}

juce::File existingPackFolder (const juce::File& base, const juce::String& packPath)
{
    const auto pieces = splitPackPath (packPath);
    if (pieces.isEmpty())
        return {};

    auto folder = base;

    for (const auto& piece : pieces)
    {
        // The pieces are not sanitised here, so a ".." is stopped by childFileInside: its empty
        // File is no directory, and the lookup ends.
        folder = childFileInside (folder, piece);
        if (! folder.isDirectory())
            return {};
    }

    return folder;
}

juce::File childFileInside (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".."
        || name.containsChar (juce::File::getSeparatorChar()) || name.containsChar ('/'))
        return {};

    const auto child = juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);

    // The File as JUCE parsed it must still split into the folder and name asked for; otherwise it
    // is refused.
    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return {};

    return child;
}

juce::String presetFileNameFor (const juce::String& presetName)
{
    auto fileName = sanitiseFileNameComponent (presetName);
    if (fileName.isEmpty())
        fileName = untitledPresetFileName;

    // Added after the cut, so the whole name can reach 127 bytes. "a/b" gives "a_b.preset" and
    // "..." gives "Untitled.preset".
    return fileName + presetFileExtension;
}
