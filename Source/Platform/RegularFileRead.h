#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    enum class FileReadResult
    {
        ok,
        missing,        // nothing at the path
        notRegularFile, // a folder, pipe, device or socket
        tooLarge,       // more than the allowed bytes
        failed          // could not be opened or read
    };

    // Reads the whole of a regular file (a symbolic link to one is followed)
    // into data, refusing anything longer than maxBytes. Opening never waits:
    // a pipe at the path is refused, not held open until a writer comes.
    FileReadResult readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data);
}
