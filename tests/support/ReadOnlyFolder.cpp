/*
 * Sets the folder's immutable flag and, only when that fails, takes away the write bits instead;
 * the destructor undoes whichever of the two took effect. Neither success shows that a write will
 * fail, so refusesWrites() finds out by trying one.
 */
#include "ReadOnlyFolder.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    bool setImmutable (const juce::File& folder, bool on)
    {
        const auto fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;

        int flags = 0;
        bool ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok)
        {
            // Changes the one bit in the flags just read, so that the folder's other flags are
            // written back as they were.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
        }

        ::close (fd);
        return ok;
    }
}

ReadOnlyFolder::ReadOnlyFolder (const juce::File& f)
    : folder (f)
{
    madeImmutable = setImmutable (folder, true);
    if (! madeImmutable)
        madeReadOnly = ::chmod (folder.getFullPathName().toRawUTF8(), 0555) == 0;
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (madeImmutable)
        setImmutable (folder, false);
    if (madeReadOnly)
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
}

bool ReadOnlyFolder::refusesWrites() const
{
    const auto probe = folder.getChildFile (".write-probe");
    if (probe.create().wasOk())
    {
        probe.deleteFile();
        return false;
    }
    return true;
}
