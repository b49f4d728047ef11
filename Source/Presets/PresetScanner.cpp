#include "Presets/PresetScanner.h"

#include "Presets/FactoryDisplayOrder.h"
#include "Presets/PresetFile.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetParameters.h"
#include "Presets/PresetTags.h"
#include "Shared/ParameterIds.h"

#include <algorithm>
#include <limits>

namespace
{
    juce::Array<juce::File> findPresetFiles (const juce::File& folder, bool recursive)
    {
        if (folder == juce::File() || ! folder.isDirectory())
            return {};

        auto files = folder.findChildFiles (juce::File::findFiles, recursive, juce::String ("*") + presetFileExtension,
                                            juce::File::FollowSymlinks::noCycles);

        std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
        {
            return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
        });

        return files;
    }

    PresetInfo makeEntry (const juce::File& file, const juce::ValueTree& tree, const juce::String& pack,
                          PresetSource source, int index)
    {
        auto name = tree.getProperty (PresetKeys::presetName).toString();
        if (name.isEmpty())
            name = file.getFileNameWithoutExtension();

        auto canonical = tree.createCopy();
        canonicalisePresetParameters (canonical);
        const auto tags = analysePresetTags (canonical);

        return PresetInfo (name, pack, source, index, file.getFullPathName(),
                           tree.getProperty (PresetKeys::presetId).toString(),
                           getPresetDisplayId (canonical), getPresetDisplayOrder (canonical),
                           tags.sequencer, tags.pan, tags.width, tags.pitch, tags.time, tags.grain,
                           canonical.getProperty (PresetKeys::presetDescription).toString(),
                           canonical.getProperty (PresetKeys::presetType).toString());
    }
}

juce::Array<PresetInfo> scanPackPresetFolder (const juce::File& packsFolder)
{
    juce::Array<PresetInfo> result;

    for (const auto& file : findPresetFiles (packsFolder, true))
    {
        const auto tree = readPresetTree (file);
        if (! hasPresetIdentity (tree))
            continue;

        const auto pack = acceptedPackOf (file, tree, packsFolder);
        if (pack.isNotEmpty())
            result.add (makeEntry (file, tree, pack, PresetSource::pack, result.size()));
    }

    return result;
}

juce::Array<PresetInfo> scanUserPresetFolder (const juce::File& userFolder)
{
    juce::Array<PresetInfo> result;

    for (const auto& file : findPresetFiles (userFolder, false))
    {
        const auto tree = readPresetTree (file);
        if (hasPresetIdentity (tree) && isUserPresetTree (tree))
            result.add (makeEntry (file, tree, userPackName, PresetSource::user, result.size()));
    }

    return result;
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
