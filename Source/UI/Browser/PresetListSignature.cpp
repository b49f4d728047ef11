#include "UI/Browser/PresetListSignature.h"

juce::String buildPresetListSignature (const juce::Array<PresetInfo>& entries, const FavoriteTest& isFavorite)
{
    juce::String signature;

    for (const auto& entry : entries)
    {
        const auto flag = [] (bool on, const char* text) { return juce::String (on ? text : "-"); };
        const bool favorite = isFavorite != nullptr && isFavorite (entry.id);

        juce::StringArray fields { presetSourceToString (entry.source), entry.id, entry.displayId,
                                   juce::String (entry.displayOrder), entry.name, entry.pack,
                                   flag (entry.tags.sequencer, "seq"), flag (entry.tags.pan, "pan"),
                                   flag (entry.tags.width, "wid"), flag (entry.tags.pitch, "pit"),
                                   flag (entry.tags.time, "tim"), flag (entry.tags.grain, "gra"),
                                   flag (favorite, "fav"), entry.file, entry.type, entry.description };

        signature << fields.joinIntoString ("|") << "\n";
    }

    return signature;
}
