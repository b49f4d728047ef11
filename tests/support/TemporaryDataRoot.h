#pragma once

#include <juce_core/juce_core.h>

// Points the roaming data folder at a fresh temporary folder for the lifetime
// of the object, so preset and favourites tests never touch the user's files.
class TemporaryDataRoot
{
public:
    TemporaryDataRoot();
    ~TemporaryDataRoot();

    TemporaryDataRoot (const TemporaryDataRoot&) = delete;
    TemporaryDataRoot& operator= (const TemporaryDataRoot&) = delete;

    juce::File root() const { return folder.getFile(); }

private:
    juce::TemporaryFile folder;
};
