#pragma once

#include <juce_core/juce_core.h>

// Notices preset files that appear, vanish or change in the user and pack
// folders, by comparing a listing of their paths, sizes and modification times
// with the one taken last time. Lists folders only; reads no file. The store's
// preset list is cached until its own writes, so whoever shows that list asks
// this first and invalidates the cache on a change.
class PresetFolderWatch
{
public:
    // True when the listing differs from the previous call's; the first call
    // always answers true.
    bool hasChanged();

private:
    juce::MemoryBlock lastListing;
    bool listed = false;
};
