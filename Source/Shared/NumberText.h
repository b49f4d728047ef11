#pragma once

#include <juce_core/juce_core.h>

// Numbers from outside text (preset files, saved state). JUCE's
// String::getDoubleValue, and so var's conversion of a string, adds up an
// exponent's digits in an int without checking for overflow:
// "1e99999999999" is undefined behaviour there. Every number read from
// such text goes through these instead.

// What String::getDoubleValue returns for the text, except that an exponent
// of more than nine digits (leading zeros aside) gives +-0 or +-inf as its
// sign means, without JUCE reading it: JUCE's own result for an exponent
// beyond a double's range.
double readNumberText (const juce::String& text);

// What (double) value gives, text read by readNumberText.
double readNumberVar (const juce::var& value);
