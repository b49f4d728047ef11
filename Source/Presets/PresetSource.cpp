/*
 * Turns a preset's source into text and back; both directions fall back to user, so an unknown
 * value or text still gives a result.
 */
#include "Presets/PresetSource.h"

juce::String presetSourceToString (PresetSource source)
{
    switch (source)
    {
        case PresetSource::factory: return "factory";
        case PresetSource::pack:    return "pack";
        case PresetSource::user:    break;
    }

    return "user";
}

PresetSource presetSourceFromString (const juce::String& text)
{
    if (text == "factory")
        return PresetSource::factory;

    if (text == "pack")
        return PresetSource::pack;

    return PresetSource::user;
}
