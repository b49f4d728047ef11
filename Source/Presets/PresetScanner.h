#pragma once

#include "Presets/PresetInfo.h"

#include <juce_core/juce_core.h>

// Lists the preset files on disk as PresetInfo entries, accepting exactly the
// files that the preset readers accept. Reads only; changes nothing on disk.
// What a scan reads of each file is kept (PresetScanCache): only new and
// changed files are read again, and the listing is kept for the folder.

// Pack presets at any depth below the packs folder, in case-insensitive path
// order. Symbolic links to folders are followed only inside the packs folder
// and never into a folder already walked (findPresetFilesBelow).
juce::Array<PresetInfo> scanPackPresetFolder (const juce::File& packsFolder);

// User presets directly inside the user folder, in case-insensitive path order.
juce::Array<PresetInfo> scanUserPresetFolder (const juce::File& userFolder);

// The scan of a pack (packs true) or user folder, but only when it holds at
// most maxFiles candidate files (and a pack tree at most four times as many
// folders); false, with no file read, when it holds more.
bool scanSmallPresetFolder (const juce::File& folder, bool packs, int maxFiles, juce::Array<PresetInfo>& entries);

// The entry the user folder's scan would give this one file, read without
// walking the folder; its index (its place in the listing) is not known and
// is left -1. False when the scan would not list the file.
bool describeUserPresetFile (const juce::File& userFolder, const juce::File& file, PresetInfo& entry);

// The listing the last scan of this folder (pack or user) gave, without
// touching the disk; false when the folder was not scanned in this process.
bool findKnownPresetListing (const juce::File& folder, juce::Array<PresetInfo>& entries);
// After a write or a removal of one file of a pack (packs true) or user folder:
// the folder's last listing with that file's entry read again, or dropped when
// the file is gone or not accepted, without walking the folder. False, with
// nothing changed, when the folder has no listing yet.
bool updateKnownPresetListing (const juce::File& folder, bool packs, const juce::File& file);

// The presets of the folder as far as they are known without walking it: its
// last listing; else, for the user folder, a scan of it (one folder), and for
// the packs folder, a scan of the one pack folder that holds file.
juce::Array<PresetInfo> listPresetsBeside (const juce::File& folder, bool packs, const juce::File& file);

// Display order ascending with none (-1) last, ties by name ignoring case.
bool comparePresetInfoByDisplayOrder (const PresetInfo& a, const PresetInfo& b);
