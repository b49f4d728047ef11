/*
 * Writes the head, then seeks to where the tail must begin for the file to end at the requested
 * size.
 */
#include "SparseFile.h"

bool writeSparseFile (const juce::File& file, const juce::String& head, juce::int64 size, const juce::String& tail)
{
    const auto tailBytes = (juce::int64) tail.getNumBytesAsUTF8();
    if (size < (juce::int64) head.getNumBytesAsUTF8() + tailBytes)
        return false;

    // FileOutputStream opens an existing file at its end, so an old one has to go first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.writeText (head, false, false, nullptr))
        return false;

    // Seeking past the end and writing there leaves the gap unallocated.
    return out.setPosition (size - tailBytes) && out.writeText (tail, false, false, nullptr);
}
