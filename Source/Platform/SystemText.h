#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>

// Names, paths and environment values come from the system as bytes that need
// not be UTF-8 (a Latin-1 file name from an old archive, a stray 0x80), and
// JUCE makes strings from such bytes without checking them. Every such byte
// string becomes text here.
namespace Platform
{
    // The bytes as text, losing nothing: well-formed UTF-8 stays as it is, and
    // each other byte b becomes the lone surrogate U+DC00 + b, which UTF-8 never
    // holds. systemBytesOf gives the same bytes back, so a file with such a
    // name is still opened, written, renamed and deleted by its own name.
    juce::String textFromSystemBytes (const char* bytes, size_t numBytes);
    juce::String textFromSystemBytes (const char* nulTerminated);

    // The bytes a path's text stands for: its UTF-8, with each escaped byte
    // turned back into that byte. Every system call on a path takes these.
    std::string systemBytesOf (const juce::String& text);
    std::string systemPathOf (const juce::File& file);

    // The text as it is shown and stored in files: each escaped byte becomes
    // U+FFFD, the replacement character.
    juce::String displayTextOf (const juce::String& text);

    // The bytes as text only when they are well-formed UTF-8 without NUL; for
    // values that are either used whole or not at all (environment variables).
    std::optional<juce::String> strictTextFromSystemBytes (const char* nulTerminated);

    // The environment variable's value; empty when it is unset or not UTF-8,
    // since a value cut at a bad byte would name something else.
    juce::String environmentValue (const char* name);
}
