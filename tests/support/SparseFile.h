#pragma once

#include <juce_core/juce_core.h>

// Writes a file of exactly `size` bytes that starts with `head` and ends with
// `tail`; the bytes between are a hole (zeros the file system need not store),
// so a test can hand a reader a huge file without writing one. Returns false
// when the file could not be written.
bool writeSparseFile (const juce::File& file, const juce::String& head, juce::int64 size, const juce::String& tail);
