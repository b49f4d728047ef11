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
