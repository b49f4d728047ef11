#pragma once

#include <juce_core/juce_core.h>

#include <limits>
#include <optional>

// Finds the ".preset" files (hidden ones included) that the preset scans
// consider, sorted by full path ignoring letter case.

// Whether a file at path comes before one at otherPath in that order.
bool comesBeforeInPresetOrder (const juce::String& path, const juce::String& otherPath);

// Directly inside folder. Both walks stop as soon as they found more than
// maxFiles files, and then give those unsorted.
juce::Array<juce::File> findPresetFilesIn (const juce::File& folder, int maxFiles = std::numeric_limits<int>::max());

// At any depth below root, in bounded time and memory whatever the folder's
// shape: the walk keeps its own stack (no recursion), enters each folder once
// (by device and inode), and follows a link to a folder only when the link
// resolves to a place inside root. Links are followed after the real folders,
// so a link never hides the folder it points at. A folder that cannot be read
// is skipped; the rest of the walk goes on. A root that resolves to "/" or to
// a folder holding the data folder is refused (nothing found), as a link
// leaving it would be. When the scan's thread is asked to stop
// (PresetScanCache::stopRequested), the walk ends at the next folder and
// finds nothing.
juce::Array<juce::File> findPresetFilesBelow (const juce::File& root, int maxFiles = std::numeric_limits<int>::max());

// The same walk for a look that must stay short: nothing (nullopt) once it
// found more than maxFiles files or entered more than maxFolders folders.
std::optional<juce::Array<juce::File>> findFewPresetFilesBelow (const juce::File& root, int maxFiles, int maxFolders);
