#pragma once

#include <juce_core/juce_core.h>

// Finds the ".preset" files (hidden ones included) that the preset scans
// consider, sorted by full path ignoring letter case.

// Directly inside folder.
juce::Array<juce::File> findPresetFilesIn (const juce::File& folder);

// At any depth below root, in bounded time and memory whatever the folder's
// shape: the walk keeps its own stack (no recursion), enters each folder once
// (by device and inode), and follows a link to a folder only when the link
// resolves to a place inside root. Links are followed after the real folders,
// so a link never hides the folder it points at. A folder that cannot be read
// is skipped; the rest of the walk goes on.
juce::Array<juce::File> findPresetFilesBelow (const juce::File& root);
