// settings.json as the user, another version or a damaged disk may leave it:
// read at editor start, then the hover-help switch flipped and read back. A
// file that could not be taken in is kept beside the new one.

#include "FuzzSandbox.h"

#include "UI/Layout/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSandbox::get();

    const auto file = SettingsFile::getFile();
    writeFuzzFile (file, data, size);

    const auto enabled = ! SettingsFile::readTooltips();
    SettingsFile::writeTooltips (enabled);
    // Written or kept in memory, the user's choice is what every editor sees next.
    fuzzCheck (SettingsFile::readTooltips() == enabled, "the hover-help choice did not survive its write");

    const auto kept = file.getSiblingFile ("settings-unreadable.json");
    juce::MemoryBlock keptBytes;
    fuzzCheck (! kept.exists() || (kept.loadFileAsData (keptBytes) && keptBytes.matches (data, size)),
               "the settings file set aside is not the one that was there");
    kept.deleteFile();

    return 0;
}
