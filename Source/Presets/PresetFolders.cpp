#include "Presets/PresetFolders.h"

#include "Platform/DataFolder.h"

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

juce::String sanitiseFileNameComponent (const juce::String& text)
{
    auto result = text.trim();

    for (const auto c : { '<', '>', ':', '"', '/', '\\', '|', '?', '*' })
        result = result.replaceCharacter ((juce::juce_wchar) c, '_');

    return result;
}

juce::StringArray splitPackPath (const juce::String& packPath)
{
    juce::StringArray pieces;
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

juce::File childFileInside (const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".."
        || name.containsChar (juce::File::getSeparatorChar()) || name.containsChar ('/'))
        return {};

    const auto child = juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);

    if (child.getParentDirectory() != folder || child.getFileName() != name)
        return {};

    return child;
}

juce::String presetFileNameFor (const juce::String& presetName)
{
    auto fileName = sanitiseFileNameComponent (presetName);
    if (fileName.isEmpty())
        fileName = untitledPresetFileName;

    return fileName + presetFileExtension;
}
