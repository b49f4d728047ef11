/*
 * Turns preset folders and single files into lists of entries. The paths come from the file walk,
 * the facts from the shared cache, and a file is listed only if it has an identity and its pack
 * text is accepted. Scans of a whole folder also drop the facts of vanished files and store the
 * result as the folder's listing. Work on part of a folder must do neither, which is what the
 * wholeFolder flag controls.
 */
#include "Presets/PresetScanner.h"

#include "Platform/FileStat.h"
#include "Platform/SystemText.h"

#include "Presets/PresetFile.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetScanCache.h"

#include <limits>
#include <map>

namespace
{
    // The index is the caller's choice: the list functions pass the position in the result, and a
    // file described on its own gets -1.
    PresetInfo makeEntry (const juce::File& file, const PresetFileFacts& facts, const juce::String& pack,
                          PresetSource source, int index)
    {
        // A preset with an empty name is shown under its file name without the extension.
        const auto name = facts.name.isNotEmpty() ? facts.name : Platform::displayTextOf (file.getFileNameWithoutExtension());

        return PresetInfo (name, pack, source, index, file.getFullPathName(), facts.id, facts.displayId,
                           facts.displayOrder, facts.tags.sequencer, facts.tags.pan, facts.tags.width,
                           facts.tags.pitch, facts.tags.time, facts.tags.grain, facts.description, facts.type);
    }

    // The entries of the files. For the whole folder (all its files): facts of
    // files gone from it are dropped, and the result becomes its listing.
    juce::Array<PresetInfo> listPackPresets (const juce::File& packsFolder, const juce::Array<juce::File>& files,
                                             bool wholeFolder = true)
    {
        juce::Array<PresetInfo> result;
        result.ensureStorageAllocated (files.size());
        auto& cache = PresetScanCache::getInstance();
        // An empty folder argument switches off the dropping of facts; with a partial list, every
        // other file below the folder would otherwise count as gone.
        const auto facts = cache.factsOf (files, wholeFolder ? packsFolder : juce::File());

        // A pack's files share their folder, and so its pack.
        std::map<juce::String, juce::String> folderPacks;
        for (int i = 0; i < files.size(); ++i)
        {
            const auto& fileFacts = facts[(size_t) i];
            // This also leaves out files that a stopped scan did not get to read.
            if (! fileFacts.hasIdentity)
                continue;

            const auto& file = files.getReference (i);
            const auto folder = file.getParentDirectory().getFullPathName();
            auto folderPack = folderPacks.find (folder);
            // The pack is worked out once for each folder and reused for its other files.
            if (folderPack == folderPacks.end())
                folderPack = folderPacks.emplace (folder, folderPackOfFile (file, packsFolder)).first;

            const auto pack = acceptedPackGiven (folderPack->second, fileFacts.packText);
            // The index counts accepted entries, not files: if the second of three files is left
            // out, the third gets index 1.
            if (pack.isNotEmpty())
                result.add (makeEntry (file, fileFacts, pack, PresetSource::pack, result.size()));
        }

        // A stopped scan may lack files, so its result must not replace the last full listing. The
        // facts it did read stay in the cache, and the next scan can use them.
        if (wholeFolder && ! PresetScanCache::stopRequested())
            cache.storeListing (packsFolder, result);
        return result;
    }

    juce::Array<PresetInfo> listUserPresets (const juce::File& userFolder, const juce::Array<juce::File>& files,
                                             bool wholeFolder = true)
    {
        juce::Array<PresetInfo> result;
        result.ensureStorageAllocated (files.size());
        auto& cache = PresetScanCache::getInstance();
        const auto facts = cache.factsOf (files, wholeFolder ? userFolder : juce::File());

        for (int i = 0; i < files.size(); ++i)
        {
            const auto& fileFacts = facts[(size_t) i];
            // User presets need no folder lookup: the file's own pack text decides, and the entry
            // always carries the one user pack name.
            if (fileFacts.hasIdentity && isUserPackText (fileFacts.packText))
                result.add (makeEntry (files.getReference (i), fileFacts, userPackName, PresetSource::user, result.size()));
        }

        if (wholeFolder && ! PresetScanCache::stopRequested())
            cache.storeListing (userFolder, result);
        return result;
    }

    juce::Array<PresetInfo> listPresetFiles (const juce::File& folder, bool packs, const juce::Array<juce::File>& files,
                                             bool wholeFolder)
    {
        return packs ? listPackPresets (folder, files, wholeFolder) : listUserPresets (folder, files, wholeFolder);
    }

    bool isFolder (const juce::File& folder)
    {
        return folder != juce::File() && folder.isDirectory();
    }
}

// A folder that does not exist is scanned as an empty one, so its old listing is replaced by an
// empty list and its cached facts are dropped.
juce::Array<PresetInfo> scanPackPresetFolder (const juce::File& packsFolder)
{
    return listPackPresets (packsFolder, isFolder (packsFolder) ? findPresetFilesBelow (packsFolder) : juce::Array<juce::File>());
}

juce::Array<PresetInfo> scanUserPresetFolder (const juce::File& userFolder)
{
    return listUserPresets (userFolder, isFolder (userFolder) ? findPresetFilesIn (userFolder) : juce::Array<juce::File>());
}

// True means the entries are complete, including the empty result for a missing folder. False
// means the folder is over the limit; the entries are then empty and the stored listing is
// unchanged.
bool scanSmallPresetFolder (const juce::File& folder, bool packs, int maxFiles, juce::Array<PresetInfo>& entries)
{
    entries.clearQuick();
    if (! isFolder (folder))
        return true;

    if (packs)
    {
        // A pack tree of many folders (or a Packs link to a large folder
        // elsewhere) is left to the full scan, off this thread.
        const auto files = findFewPresetFilesBelow (folder, maxFiles, maxFiles * 4);
        if (! files.has_value())
            return false;

        entries = listPackPresets (folder, *files);
        return true;
    }

    // A count above the limit is the sign that the folder is too large for this call.
    const auto files = findPresetFilesIn (folder, maxFiles);
    if (files.size() > maxFiles)
        return false;

    entries = listUserPresets (folder, files);
    return true;
}

// Accepts only a file directly in the user folder. Its facts are cached, but the folder's listing
// is not touched; updateKnownPresetListing does that.
bool describeUserPresetFile (const juce::File& userFolder, const juce::File& file, PresetInfo& entry)
{
    if (! isFolder (userFolder) || file == juce::File() || file.getParentDirectory() != userFolder || ! Platform::isExistingFile (file))
        return false;

    // Without a folder to compare with, the cache keeps every other file's facts.
    const auto facts = PresetScanCache::getInstance().factsOf ({ file }, {});
    if (facts.empty() || ! facts.front().hasIdentity || ! isUserPackText (facts.front().packText))
        return false;

    entry = makeEntry (file, facts.front(), userPackName, PresetSource::user, -1);
    return true;
}

bool findKnownPresetListing (const juce::File& folder, juce::Array<PresetInfo>& entries)
{
    return PresetScanCache::getInstance().findListing (folder, entries);
}

// Brings a stored listing up to date for one file without walking the folder. The old entry is
// removed first and a new one added only if the file is still there and accepted, so a new,
// changed or deleted file takes the same path. Returns false when there is no listing to update.
bool updateKnownPresetListing (const juce::File& folder, bool packs, const juce::File& file)
{
    auto& cache = PresetScanCache::getInstance();
    juce::Array<PresetInfo> entries;
    if (! cache.findListing (folder, entries))
        return false;

    const auto path = file.getFullPathName();
    entries.removeIf ([&path] (const PresetInfo& entry) { return entry.file == path; });

    // Pack presets may lie at any depth below the folder, user presets only directly in it.
    const bool inFolder = packs ? file.isAChildOf (folder) : file.getParentDirectory() == folder;
    if (inFolder && Platform::isExistingFile (file))
    {
        // One file gives no entry or one. The false keeps this short list from being stored as the
        // folder's whole listing.
        for (const auto& entry : listPresetFiles (folder, packs, { file }, false))
        {
            int position = 0;
            // Stops at the first entry that does not come before the new path, so a listing
            // already in preset order stays in it.
            while (position < entries.size() && comesBeforeInPresetOrder (entries.getReference (position).file, path))
                ++position;
            entries.insert (position, entry);
        }
    }

    // Each entry's index is its position in its folder's listing.
    for (int i = 0; i < entries.size(); ++i)
        entries.getReference (i).index = i;

    cache.storeListing (folder, entries);
    return true;
}

// Settles for less as the cost grows: the known listing if there is one, a full scan for the user
// folder, and for packs just the folder that holds the file.
juce::Array<PresetInfo> listPresetsBeside (const juce::File& folder, bool packs, const juce::File& file)
{
    juce::Array<PresetInfo> entries;
    if (findKnownPresetListing (folder, entries))
        return entries;

    if (! packs)
        return scanUserPresetFolder (folder);

    const auto packFolder = file.getParentDirectory();
    // The list covers one pack folder, so it is not stored, and its indices count within that
    // folder rather than the whole listing.
    return file.isAChildOf (folder) && Platform::statFile (packFolder).isFolder
               ? listPackPresets (folder, findPresetFilesIn (packFolder), false)
               : juce::Array<PresetInfo>();
}

// Orders 3 before 7 and both before -1, since a negative display order means none and sorts last.
// Equal orders are settled by name without regard to case; entries equal in both compare as
// equivalent, as a sort requires.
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
