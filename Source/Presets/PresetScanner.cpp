#include "Presets/PresetScanner.h"

#include "Platform/SystemText.h"

#include "Presets/PresetFile.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetScanCache.h"

#include <limits>
#include <map>

namespace
{
    PresetInfo makeEntry (const juce::File& file, const PresetFileFacts& facts, const juce::String& pack,
                          PresetSource source, int index)
    {
        const auto name = facts.name.isNotEmpty() ? facts.name : Platform::displayTextOf (file.getFileNameWithoutExtension());

        return PresetInfo (name, pack, source, index, file.getFullPathName(), facts.id, facts.displayId,
                           facts.displayOrder, facts.tags.sequencer, facts.tags.pan, facts.tags.width,
                           facts.tags.pitch, facts.tags.time, facts.tags.grain, facts.description, facts.type);
    }

    juce::Array<PresetInfo> listPackPresets (const juce::File& packsFolder, const juce::Array<juce::File>& files)
    {
        juce::Array<PresetInfo> result;
        result.ensureStorageAllocated (files.size());
        auto& cache = PresetScanCache::getInstance();
        const auto facts = cache.factsOf (files, packsFolder);

        // A pack's files share their folder, and so its pack.
        std::map<juce::String, juce::String> folderPacks;
        for (int i = 0; i < files.size(); ++i)
        {
            const auto& fileFacts = facts[(size_t) i];
            if (! fileFacts.hasIdentity)
                continue;

            const auto& file = files.getReference (i);
            const auto folder = file.getParentDirectory().getFullPathName();
            auto folderPack = folderPacks.find (folder);
            if (folderPack == folderPacks.end())
                folderPack = folderPacks.emplace (folder, folderPackOfFile (file, packsFolder)).first;

            const auto pack = acceptedPackGiven (folderPack->second, fileFacts.packText);
            if (pack.isNotEmpty())
                result.add (makeEntry (file, fileFacts, pack, PresetSource::pack, result.size()));
        }

        if (! PresetScanCache::stopRequested())
            cache.storeListing (packsFolder, result);
        return result;
    }

    juce::Array<PresetInfo> listUserPresets (const juce::File& userFolder, const juce::Array<juce::File>& files)
    {
        juce::Array<PresetInfo> result;
        result.ensureStorageAllocated (files.size());
        auto& cache = PresetScanCache::getInstance();
        const auto facts = cache.factsOf (files, userFolder);

        for (int i = 0; i < files.size(); ++i)
        {
            const auto& fileFacts = facts[(size_t) i];
            if (fileFacts.hasIdentity && isUserPackText (fileFacts.packText))
                result.add (makeEntry (files.getReference (i), fileFacts, userPackName, PresetSource::user, result.size()));
        }

        if (! PresetScanCache::stopRequested())
            cache.storeListing (userFolder, result);
        return result;
    }

    bool isFolder (const juce::File& folder)
    {
        return folder != juce::File() && folder.isDirectory();
    }
}

juce::Array<PresetInfo> scanPackPresetFolder (const juce::File& packsFolder)
{
    return listPackPresets (packsFolder, isFolder (packsFolder) ? findPresetFilesBelow (packsFolder) : juce::Array<juce::File>());
}

juce::Array<PresetInfo> scanUserPresetFolder (const juce::File& userFolder)
{
    return listUserPresets (userFolder, isFolder (userFolder) ? findPresetFilesIn (userFolder) : juce::Array<juce::File>());
}

bool scanSmallPresetFolder (const juce::File& folder, bool packs, int maxFiles, juce::Array<PresetInfo>& entries)
{
    entries.clearQuick();
    if (! isFolder (folder))
        return true;

    const auto files = packs ? findPresetFilesBelow (folder, maxFiles) : findPresetFilesIn (folder, maxFiles);
    if (files.size() > maxFiles)
        return false;

    entries = packs ? listPackPresets (folder, files) : listUserPresets (folder, files);
    return true;
}

bool findKnownPresetListing (const juce::File& folder, juce::Array<PresetInfo>& entries)
{
    return PresetScanCache::getInstance().findListing (folder, entries);
}

void forgetKnownPresetListing (const juce::File& folder)
{
    PresetScanCache::getInstance().forgetListing (folder);
}

bool comparePresetInfoByDisplayOrder (const PresetInfo& a, const PresetInfo& b)
{
    const auto key = [] (const PresetInfo& info)
    {
        return info.displayOrder < 0 ? std::numeric_limits<int>::max() : info.displayOrder;
    };

    const auto ka = key (a);
    const auto kb = key (b);

    if (ka != kb)
        return ka < kb;

    return a.name.compareIgnoreCase (b.name) < 0;
}
