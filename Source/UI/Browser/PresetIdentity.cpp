/*
 * Compares presets for the browser; two entries without an id never count as the same preset.
 */
#include "UI/Browser/PresetIdentity.h"

bool isSamePreset (const PresetInfo& a, const PresetInfo& b)
{
    return a.source == b.source && a.id.isNotEmpty() && a.id == b.id && isSamePresetFile (a.file, b.file);
}

bool isFavoritablePresetId (const juce::String& id)
{
    return id.isNotEmpty() && id != defaultPresetId;
}
