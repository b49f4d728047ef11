#include "UI/Browser/PresetListSignature.h"

juce::String buildPresetListSignature (const juce::Array<PresetInfo>& entries, const FavoriteTest& isFavorite)
{
    // A stream grows its block by half again (a megabyte at most) when it
    // runs out: appending to a juce::String measures and copies the whole
    // text each time, which for a library of thousands of presets took seconds.
    juce::MemoryOutputStream signature;

    for (const auto& entry : entries)
    {
        const auto flag = [] (bool on, const char* text) { return on ? text : "-"; };
        const bool favorite = isFavorite != nullptr && isFavorite (entry.id);

        signature << presetSourceToString (entry.source) << '|' << entry.id << '|' << entry.displayId << '|'
                  << entry.displayOrder << '|' << entry.name << '|' << entry.pack << '|'
                  << flag (entry.tags.sequencer, "seq") << '|' << flag (entry.tags.pan, "pan") << '|'
                  << flag (entry.tags.width, "wid") << '|' << flag (entry.tags.pitch, "pit") << '|'
                  << flag (entry.tags.time, "tim") << '|' << flag (entry.tags.grain, "gra") << '|'
                  << flag (favorite, "fav") << '|' << entry.file << '|' << entry.type << '|'
                  << entry.description << '\n';
    }

    return signature.toUTF8();
}
