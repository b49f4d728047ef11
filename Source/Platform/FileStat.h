#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace Platform
{
    // What the file system says about a path, links followed: enough to tell
    // whether a file changed (size and modification time in nanoseconds, which
    // JUCE's file times round to seconds or milliseconds) and which folder a
    // path leads to (device and inode).
    struct FileStat
    {
        bool exists = false;
        bool isFolder = false;
        bool isLink = false; // the path itself is a symbolic link
        juce::int64 size = 0;
        juce::int64 modifiedNs = 0;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;

        bool sameContentStamp (const FileStat& other) const noexcept
        {
            return exists == other.exists && size == other.size && modifiedNs == other.modifiedNs
                   && device == other.device && inode == other.inode;
        }
    };

    FileStat statFile (const juce::File& file);

    // Something other than a folder is at the path, links followed (as
    // File::existsAsFile, but by the path's real bytes).
    bool isExistingFile (const juce::File& file);

    // The absolute path with every link and "." or ".." resolved, bytes that are
    // not UTF-8 escaped (textFromSystemBytes); empty when
    // the path cannot be resolved (missing, a loop of links, no permission).
    juce::String resolvedPath (const juce::File& file);
}

namespace Platform
{
    struct FolderEntry
    {
        juce::String name; // bytes that are not UTF-8 escaped (textFromSystemBytes)
        bool isFolder = false; // links followed
        bool isLink = false;
    };

    // The entries of one folder, "." and ".." left out, hidden ones included,
    // in no particular order; empty when the folder cannot be read.
    juce::Array<FolderEntry> listFolder (const juce::File& folder);

    // Removes a file (not a folder) by its path's real bytes; false when nothing was removed.
    bool removeFile (const juce::File& file);
}
