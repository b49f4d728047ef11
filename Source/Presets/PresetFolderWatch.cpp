#include "Presets/PresetFolderWatch.h"

#include "Platform/FileStat.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"

namespace
{
    // The same files, in the same order, that the preset scans consider. File
    // times in nanoseconds: a file rewritten at the same size within one
    // second (or one millisecond) still differs.
    void appendListing (juce::MemoryOutputStream& listing, const juce::File& folder, bool recursive)
    {
        listing << folder.getFullPathName() << (folder.isDirectory() ? "|dir\n" : "|none\n");
        if (! folder.isDirectory())
            return;

        for (const auto& file : recursive ? findPresetFilesBelow (folder) : findPresetFilesIn (folder))
        {
            const auto info = Platform::statFile (file);
            listing << file.getFullPathName() << "|" << info.size << "|" << info.modifiedNs << "|"
                    << (juce::int64) info.inode << "\n";
        }
    }
}

bool PresetFolderWatch::hasChanged()
{
    // A stream, not a juce::String: a String measures and copies its whole
    // text at every append, which for thousands of files took seconds.
    juce::MemoryOutputStream listing;
    appendListing (listing, getUserPresetsFolder(), false);
    appendListing (listing, getPacksFolder(), true);

    auto current = listing.getMemoryBlock();
    const bool changed = ! listed || current != lastListing;
    lastListing = std::move (current);
    listed = true;
    return changed;
}
