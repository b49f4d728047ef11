/*
 * Trims a name first, then cuts it; a negative maxChars yields empty text.
 */
#include "UI/Browser/PresetNameLimit.h"

juce::String limitPresetName (const juce::String& text, int maxChars)
{
    const auto trimmed = text.trim();
    const auto limit = juce::jmax (0, maxChars);
    return trimmed.length() > limit ? trimmed.substring (0, limit) : trimmed;
}
