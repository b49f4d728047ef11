#pragma once

#include <juce_core/juce_core.h>

// JUCE's JSON parser adds up a number's integer digits in a 64-bit signed
// value and its exponent digits in an int without checking for overflow:
// -9223372036854775808 or 1e99999999999 are undefined behaviour there.
// Callers check the numbers before parsing, as they check the nesting.

// True when every number in the text (outside strings, quoted with " or ')
// has integer digits worth at most 9223372036854775807 and an exponent of at
// most nine digits, leading zeros aside. Digits after a decimal point are
// not limited: the parser reads those as a double. Every minus sign must be
// followed by a digit (whitespace aside): the parser takes any character
// there for one, so "-;2237..." would overflow as well.
bool areJsonNumbersWithinRange (const juce::String& text);
