#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    // Writes the bytes to a new hidden file in the target's folder, then renames
    // it over the target, so a failed or interrupted write leaves the old file
    // intact. False when any step fails; the temporary file is then removed.
    bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes);

    // The text as UTF-8 without byte-order mark.
    bool writeFileAtomically (const juce::File& target, const juce::String& text);
}
