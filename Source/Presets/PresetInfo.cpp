/*
 * Builds and moves preset list entries, and finds the entry that stands for a known preset.
 * findPresetEntry narrows the list by source and id, lets isSamePresetFile settle the choice by
 * file, and otherwise falls back on name and index, because several files may share one id.
 * Nothing here keeps state between calls.
 */
#include "Presets/PresetInfo.h"

#include <utility>

PresetInfo::PresetInfo (const juce::String& presetName, const juce::String& presetPack, PresetSource presetSource, int presetIndex,
                        const juce::String& presetFile, const juce::String& presetId, const juce::String& presetDisplayId,
                        int presetDisplayOrder, bool sequencerTag, bool panTag, bool widthTag, bool pitchTag, bool timeTag,
                        bool grainTag, const juce::String& presetDescription, const juce::String& presetType)
    : name (presetName),
      pack (presetPack),
      id (presetId),
      displayId (presetDisplayId.trim()),
      description (presetDescription),
      type (presetType),
      source (presetSource),
      index (presetIndex),
      displayOrder (presetDisplayOrder < 0 ? -1 : presetDisplayOrder),
      file (presetFile)
{
    tags.sequencer = sequencerTag;
    tags.pan = panTag;
    tags.width = widthTag;
    tags.pitch = pitchTag;
    tags.time = timeTag;
    tags.grain = grainTag;
}

PresetInfo& PresetInfo::operator= (PresetInfo&& other) noexcept
{
    // The other entry is left with this one's old texts beside its own numbers and tags, a mixture
    // to overwrite or drop, not to read.
    name.swapWith (other.name);
    pack.swapWith (other.pack);
    id.swapWith (other.id);
    displayId.swapWith (other.displayId);
    description.swapWith (other.description);
    type.swapWith (other.type);
    file.swapWith (other.file);
    source = other.source;
    index = other.index;
    displayOrder = other.displayOrder;
    tags = other.tags;
    return *this;
}

bool isSamePresetFile (const juce::String& a, const juce::String& b)
{
    if (a == b)
        return true;

    // Only absolute paths name a file; the platform decides about letter case.
    return juce::File::isAbsolutePath (a) && juce::File::isAbsolutePath (b) && juce::File (a) == juce::File (b);
}

int findPresetEntry (const juce::Array<PresetInfo>& entries, PresetSource source, const juce::String& id,
                     const juce::String& file, const juce::String& name, int index)
{
    if (id.isEmpty())
        return -1;

    int sameNameAndIndex = -1, sameName = -1, first = -1;

    for (int i = 0; i < entries.size(); ++i)
    {
        const auto& entry = entries.getReference (i);
        if (entry.source != source || entry.id != id)
            continue;

        // An empty file text is not compared: isSamePresetFile matches two empty texts, so the
        // first factory entry with the id would win whatever its name.
        if (file.isNotEmpty() && isSamePresetFile (entry.file, file))
            return i;

        if (first < 0)
            first = i;

        if (entry.name == name)
        {
            if (sameName < 0)
                sameName = i;
            if (sameNameAndIndex < 0 && entry.index == index)
                sameNameAndIndex = i;
        }
    }

    // Say entries 0, 1 and 2 share the id, with names A, B, B and indices 3, 4, 5. Without a file
    // match, B at 5 gives 2, B at 9 gives 1, and C gives 0.
    return sameNameAndIndex >= 0 ? sameNameAndIndex : (sameName >= 0 ? sameName : first);
}
