#include "Presets/PresetFolderWatch.h"

#include "Platform/FileStat.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"

namespace
{
    // The same files, in the same order, that the preset scans consider. File
    // times in nanoseconds: a file rewritten at the same size within one
    // second (or one millisecond) still differs.
    void appendListing (juce::String& listing, const juce::File& folder, bool recursive)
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
    juce::String listing;
    appendListing (listing, getUserPresetsFolder(), false);
    appendListing (listing, getPacksFolder(), true);

    const bool changed = ! listed || listing != lastListing;
    lastListing = listing;
    listed = true;
    return changed;
}
