#pragma once

#include <juce_core/juce_core.h>

// True when every character of the text may stand in a URL as written (RFC 3986:
// letters, digits, "-._~", the delimiters ":/?#@!$&'()*+,;=", and "%" followed by
// two hex digits), with at most one "#". Spaces, quotes, backquotes, braces,
// control characters and anything outside ASCII are refused: a link from outside
// that holds them is damaged or hostile, and an opener could misread them.
bool hasOnlyUrlCharacters (const juce::String& text);
