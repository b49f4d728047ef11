#include "TemporaryDataRoot.h"

#include "Platform/DataFolder.h"

TemporaryDataRoot::TemporaryDataRoot()
{
    folder.getFile().createDirectory();
    Platform::setRoamingFolderOverride (folder.getFile());
}

TemporaryDataRoot::~TemporaryDataRoot()
{
    Platform::setRoamingFolderOverride ({});
    folder.getFile().deleteRecursively();
}
