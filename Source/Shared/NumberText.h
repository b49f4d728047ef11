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

// The value of text of the form [+-]digits[.digits] (or [+-].digits), with at
// most 15 digits in all and a non-zero value when signed '-': exactly what
// readNumberText gives for it, computed without JUCE (a correctly rounded
// division of two exactly held numbers). False, with value untouched, for any
// other text, which is then for readNumberText.
bool readPlainDecimal (const char* begin, const char* end, double& value) noexcept;

// The same form at the start of [begin, end): where it ends, with its value,
// or nullptr, value untouched, when the text does not start with it.
const char* readPlainDecimalPrefix (const char* begin, const char* end, double& value) noexcept;
