#include "Presets/PresetFileWalk.h"

#include "Platform/FileStat.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetScanCache.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

namespace
{
    using FolderKey = std::pair<std::uint64_t, std::uint64_t>;

    // Built without JUCE's path parsing, which reads a leading "~" as the home folder.
    juce::File childOf (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
    }

    bool isPresetFileName (const juce::String& name)
    {
        return name.endsWith (presetFileExtension);
    }

    // In the order of compareIgnoreCase on the paths. Each path is upper-cased
    // once, as compareIgnoreCase would at every comparison; the upper-cased
    // paths are UTF-8 as JUCE writes it, whose bytes sort as its characters.
    // The same order gives the same permutation.
    juce::String pathOrderKey (const juce::String& path)
    {
        return path.toUpperCase();
    }

    bool keyComesBefore (const juce::String& a, const juce::String& b)
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) < 0;
    }

    void sortByPath (juce::Array<juce::File>& files)
    {
        std::vector<std::pair<juce::String, juce::File>> keyed;
        keyed.reserve ((size_t) files.size());
        for (const auto& file : files)
            keyed.emplace_back (pathOrderKey (file.getFullPathName()), file);

        std::sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b)
        {
            return keyComesBefore (a.first, b.first);
        });

        for (int i = 0; i < files.size(); ++i)
            files.getReference (i) = keyed[(size_t) i].second;
    }

    bool isInside (const juce::String& path, const juce::String& root)
    {
        return path == root || path.startsWith (root.endsWithChar ('/') ? root : root + "/");
    }

    // A root at "/" or above the data folder holds the packs folder itself:
    // a Packs link to "/" or to the home folder would walk the whole machine.
    bool holdsTheDataFolder (const juce::String& rootPath)
    {
        const auto dataPath = Platform::resolvedPath (getDataFolder());
        return rootPath == "/" || (dataPath.isNotEmpty() && isInside (dataPath, rootPath));
    }
}

bool comesBeforeInPresetOrder (const juce::String& path, const juce::String& otherPath)
{
    return keyComesBefore (pathOrderKey (path), pathOrderKey (otherPath));
}

juce::Array<juce::File> findPresetFilesIn (const juce::File& folder, int maxFiles)
{
    juce::Array<juce::File> files;
    if (folder == juce::File())
        return files;

    for (const auto& entry : Platform::listFolder (folder))
    {
        if (entry.isFolder || ! isPresetFileName (entry.name))
            continue;

        files.add (childOf (folder, entry.name));
        if (files.size() > maxFiles)
            return files;
    }

    sortByPath (files);
    return files;
}

namespace
{
    // cut is set when the walk stopped at maxFiles files or maxFolders folders.
    juce::Array<juce::File> walkBelow (const juce::File& root, int maxFiles, int maxFolders, bool& cut)
    {
        cut = false;
        juce::Array<juce::File> files;
        if (root == juce::File())
            return files;

        const auto rootPath = Platform::resolvedPath (root);
        const auto rootInfo = Platform::statFile (root);
        if (rootPath.isEmpty() || ! rootInfo.isFolder || holdsTheDataFolder (rootPath))
            return files;

        std::set<FolderKey> visited { { rootInfo.device, rootInfo.inode } };
        std::vector<juce::File> pending { root };
        std::vector<juce::File> links;
        size_t nextLink = 0;

        const auto enter = [&visited, &pending] (const juce::File& folder)
        {
            const auto info = Platform::statFile (folder);
            if (info.isFolder && visited.insert ({ info.device, info.inode }).second)
                pending.push_back (folder);
        };

        for (;;)
        {
            // What a stopped walk found is no listing: the caller drops it.
            if (PresetScanCache::stopRequested())
                return {};

            if (pending.empty())
            {
                if (nextLink >= links.size())
                    break;

                const auto link = links[nextLink++];
                if (isInside (Platform::resolvedPath (link), rootPath))
                    enter (link);
                continue;
            }

            if ((int) visited.size() > maxFolders)
            {
                cut = true;
                return files;
            }

            const auto folder = pending.back();
            pending.pop_back();

            for (const auto& entry : Platform::listFolder (folder))
            {
                const auto child = childOf (folder, entry.name);

                if (! entry.isFolder)
                {
                    if (isPresetFileName (entry.name))
                        files.add (child);
                    if (files.size() > maxFiles)
                    {
                        cut = true;
                        return files;
                    }
                }
                else if (entry.isLink)
                {
                    links.push_back (child);
                }
                else
                {
                    enter (child);
                }
            }
        }

        sortByPath (files);
        return files;
    }
}

juce::Array<juce::File> findPresetFilesBelow (const juce::File& root, int maxFiles)
{
    bool cut;
    return walkBelow (root, maxFiles, std::numeric_limits<int>::max(), cut);
}

std::optional<juce::Array<juce::File>> findFewPresetFilesBelow (const juce::File& root, int maxFiles, int maxFolders)
{
    bool cut;
    auto files = walkBelow (root, maxFiles, maxFolders, cut);
    if (cut)
        return std::nullopt;
    return files;
}
