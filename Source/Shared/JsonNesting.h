#pragma once

#include <juce_core/juce_core.h>

// JUCE's JSON parser recurses once per nesting level and overflows the stack
// on text nested some ten thousands of levels deep, which a damaged file or a
// hostile server can easily hold. Callers check the depth before parsing.

// True when no object or array in the text (outside strings, quoted with " or
// ') is nested deeper than maxDepth levels and nothing closes below the top
// level. A text that passes never makes the parser recurse deeper.
bool isJsonNestingWithin (const juce::String& text, int maxDepth);
