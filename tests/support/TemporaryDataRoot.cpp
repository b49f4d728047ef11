#include "TemporaryDataRoot.h"

#include "Platform/DataFolder.h"

#include <cstdio>
#include <ftw.h>

TemporaryDataRoot::TemporaryDataRoot()
{
    folder.getFile().createDirectory();
    Platform::setRoamingFolderOverride (folder.getFile());
}

TemporaryDataRoot::~TemporaryDataRoot()
{
    Platform::setRoamingFolderOverride ({});

    // By the names' real bytes: JUCE's own folder walk makes strings of names
    // that need not be UTF-8, which some tests leave behind.
    ::nftw (folder.getFile().getFullPathName().toRawUTF8(),
            [] (const char* path, const struct stat*, int, struct FTW*) { return std::remove (path); },
            16, FTW_DEPTH | FTW_PHYS);
}
