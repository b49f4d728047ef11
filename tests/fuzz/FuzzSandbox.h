#pragma once

#include "TemporaryDataRoot.h"
#include "UrlRecorder.h"

#include <juce_events/juce_events.h>

#include <cstddef>
#include <cstdint>

// What every fuzz target runs in, made on its first input and kept for the
// process: JUCE set up, the data folder redirected to a temporary folder so the
// user's files are never touched, and links recorded instead of opened.
class FuzzSandbox
{
public:
    static FuzzSandbox& get();

    juce::File root() const { return dataRoot.root(); }
    juce::StringArray& openedLinks() { return links.opened; }

private:
    FuzzSandbox();

    TemporaryDataRoot dataRoot;
    ScopedUrlRecorder links;
};

// Replaces the file's content with the bytes, creating its folder; aborts when
// that fails, since the target would then test nothing.
void writeFuzzFile (const juce::File& file, const uint8_t* data, size_t size);

// Ends the run with the message when a property of the code under test fails;
// the driver then saves the input.
void fuzzCheck (bool condition, const char* what);

// True, with the bytes as text, when the product's own check before making
// text from outside bytes passes them (well-formed UTF-8, no NUL).
bool fuzzTextOf (const uint8_t* data, size_t size, juce::String& text);
