#pragma once

#include <juce_core/juce_core.h>

// Where the plug-in keeps its files, and how preset and pack names become file
// and folder names. Every path built from a name stays below the folder it was
// built in, whatever the name holds.

inline constexpr const char* userPackName = "User";
inline constexpr const char* presetFileExtension = ".preset";
inline constexpr const char* untitledPresetFileName = "Untitled";

// The roaming application-data folder, then "DORVANE", then "Trellum" (not created).
juce::File getDataFolder();

// The data folder, then "Presets" (not created).
juce::File getPresetsFolder();

// The presets folder, then "User": user presets, directly inside (not created).
juce::File getUserPresetsFolder();

// The presets folder, then "Packs": pack presets, one folder path per pack (not created).
juce::File getPacksFolder();

// The data folder, then "favorites.json".
juce::File getFavoritesFile();

// Creates the presets, user and packs folders when missing; failures are left
// for the later write to find.
void ensurePresetFolders();

// The longest file or folder name a preset or pack name becomes, in UTF-8 bytes
// before the extension: room for any 30 characters the name dialog allows, and
// well inside every file system's limit of 255.
inline constexpr int maxFileNameComponentBytes = 120;

// The one mapping from a preset or pack name to a file or folder name: control
// characters out (tabs and line breaks become blanks), bidirectional controls
// and byte-order marks out, each of < > : " / \ | ? * replaced by "_", white
// space trimmed at both ends and dots at the start (no hidden files, no "." or
// ".."; trailing dots stay), then cut to maxFileNameComponentBytes at a
// character boundary. May be empty.
juce::String sanitiseFileNameComponent (const juce::String& text);

// The canonical pack path ("A/B") of a pack name: pieces split at slashes and
// backslashes, sanitised, with empty, "." and ".." pieces dropped; "User" when
// nothing remains. Never empty.
juce::String normalizePackName (const juce::String& text);

// The folder of a pack path below base, each missing folder created on the way.
// Creation failures are ignored.
juce::File createPackFolder (const juce::File& base, const juce::String& packPath);

// The folder below base that a pack path names piece by piece as the folders
// are named on disk (a pack folder made by hand may hold names the sanitiser
// would change); an invalid File when any of them is missing.
juce::File existingPackFolder (const juce::File& base, const juce::String& packPath);

// The file named name directly inside folder, built without JUCE's path parsing
// (which reads a leading "~" as the home folder). An invalid File when the name
// is empty, ".", "..", or holds a path separator.
juce::File childFileInside (const juce::File& folder, const juce::String& name);

// The target file name of a preset name: sanitised, "Untitled" when that is
// empty, followed by ".preset".
juce::String presetFileNameFor (const juce::String& presetName);

// The non-empty pieces of a pack path, split at slashes and backslashes.
juce::StringArray splitPackPath (const juce::String& packPath);
