#include "FuzzSandbox.h"

#include "Shared/Utf8Text.h"

#include <cstdio>
#include <cstdlib>

// JUCE is set up for the whole process and never shut down: at exit, JUCE's
// own statics that its shutdown uses may already be gone.
FuzzSandbox::FuzzSandbox()
{
    juce::initialiseJuce_GUI();
}

FuzzSandbox& FuzzSandbox::get()
{
    static FuzzSandbox sandbox;
    return sandbox;
}

void writeFuzzFile (const juce::File& file, const uint8_t* data, size_t size)
{
    const auto written = file.getParentDirectory().createDirectory().wasOk()
                      && file.replaceWithData (data, size);
    fuzzCheck (written, "the input could not be written to the temporary data folder");
}

void fuzzCheck (bool condition, const char* what)
{
    if (condition)
        return;

    std::fprintf (stderr, "==fuzz== check failed: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

bool fuzzTextOf (const uint8_t* data, size_t size, juce::String& text)
{
    const auto checked = utf8TextFrom (data, size);
    if (checked.has_value())
        text = *checked;
    return checked.has_value();
}
