#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    // Replaces a file that cannot be read with new text, keeping the old one
    // beside it under a name of its own: "<name>-unreadable<extension>", or
    // "-unreadable-2", "-3" and on when that is taken. An earlier file of that
    // kind is never replaced. The text is written as writeFileAtomically does.
    // Returns the kept file; an invalid File when nothing was written, and the
    // old file then stays where it was.
    juce::File replaceKeepingOld (const juce::File& file, const juce::String& text);
}
