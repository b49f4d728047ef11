#include "Presets/PresetFolderWatch.h"

#include "Presets/PresetFolders.h"

#include <algorithm>

namespace
{
    // The same files, in the same order, that the preset scans consider.
    void appendListing (juce::String& listing, const juce::File& folder, bool recursive)
    {
        listing << folder.getFullPathName() << (folder.isDirectory() ? "|dir\n" : "|none\n");
        if (! folder.isDirectory())
            return;

        auto files = folder.findChildFiles (juce::File::findFiles, recursive, juce::String ("*") + presetFileExtension,
                                            juce::File::FollowSymlinks::noCycles);
        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });

        for (const auto& file : files)
            listing << file.getFullPathName() << "|" << file.getSize() << "|"
                    << file.getLastModificationTime().toMilliseconds() << "\n";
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
