#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// JUCE makes strings from bytes without checking them (MemoryBlock::toString,
// MemoryOutputStream::toUTF8, String::fromUTF8), and walking a string that
// ends inside a character reads past its buffer. Bytes from files and from
// the network are checked here before any string is made from them.

// How many bytes from the start are well-formed UTF-8 (RFC 3629: no sequence
// cut short, no overlong form, no surrogate, nothing above U+10FFFF) and hold
// no NUL, which would end a string early and hide what follows.
size_t validUtf8PrefixBytes (const void* data, size_t numBytes) noexcept;

// The bytes as a string when all of them pass; nothing otherwise.
std::optional<juce::String> utf8TextFrom (const void* data, size_t numBytes);
std::optional<juce::String> utf8TextFrom (const juce::MemoryBlock& bytes);
