/*
 * Answers questions about paths and lists folders, through JUCE on Windows and POSIX calls
 * elsewhere. On the POSIX side paths go out through systemPathOf and names come back through
 * textFromSystemBytes, so a listed name can be made into a path again. listFolder falls back on
 * statFile for entries whose type needs a closer look, and isExistingFile builds on it for both
 * platforms.
 */
#include "Platform/FileStat.h"

#include "Platform/SystemText.h"

#if JUCE_WINDOWS

namespace Platform
{
    FileStat statFile (const juce::File& file)
    {
        // device and inode stay 0 here, so sameContentStamp rests on existence, size and time
        // alone.
        FileStat result;
        result.exists = file.exists();
        if (! result.exists)
            return result;

        result.isFolder = file.isDirectory();
        result.isLink = file.isSymbolicLink();
        result.size = file.getSize();
        result.modifiedNs = file.getLastModificationTime().toMilliseconds() * 1000000;
        return result;
    }

    juce::String resolvedPath (const juce::File& file)
    {
        return file.exists() ? file.getLinkedTarget().getFullPathName() : juce::String();
    }

    juce::Array<FolderEntry> listFolder (const juce::File& folder)
    {
        juce::Array<FolderEntry> result;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            result.add ({ entry.getFile().getFileName(), entry.isDirectory(), entry.getFile().isSymbolicLink() });
        return result;
    }

    bool removeFile (const juce::File& file)
    {
        // JUCE's deleteFile() also returns true when nothing was there and can remove an empty
        // folder, so the check comes first.
        return file.existsAsFile() && file.deleteFile();
    }
}

#else

#include <climits>
#include <dirent.h>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
    FileStat statFile (const juce::File& file)
    {
        FileStat result;
        const auto bytes = systemPathOf (file);
        const auto* path = bytes.c_str();

        struct stat info {};
        // stat() follows links, so a link whose target is gone counts as not existing.
        if (::stat (path, &info) != 0)
            return result;

        result.exists = true;
        result.isFolder = S_ISDIR (info.st_mode);
        result.size = (juce::int64) info.st_size;
        // Widened before multiplying, so the product is 64-bit: 2 s and 5 ns give 2000000005.
        result.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + (juce::int64) info.st_mtim.tv_nsec;
        result.device = (std::uint64_t) info.st_dev;
        result.inode = (std::uint64_t) info.st_ino;

        struct stat own {};
        // stat() has already looked through a link; only lstat() describes the path itself.
        result.isLink = ::lstat (path, &own) == 0 && S_ISLNK (own.st_mode);
        return result;
    }

    juce::String resolvedPath (const juce::File& file)
    {
        char buffer[PATH_MAX + 1] {};
        if (::realpath (systemPathOf (file).c_str(), buffer) == nullptr)
            return {};

        return textFromSystemBytes (buffer);
    }

    juce::Array<FolderEntry> listFolder (const juce::File& folder)
    {
        juce::Array<FolderEntry> result;
        const auto base = folder.getFullPathName();

        auto* dir = ::opendir (systemPathOf (folder).c_str());
        if (dir == nullptr)
            return result;

        while (const auto* entry = ::readdir (dir))
        {
            const auto name = textFromSystemBytes (entry->d_name);
            if (name == "." || name == "..")
                continue;

            FolderEntry item { name, entry->d_type == DT_DIR, entry->d_type == DT_LNK };

            // Links and file systems that give no type need a look at the target.
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
            {
                const auto info = statFile (juce::File (base + "/" + name));
                item.isFolder = info.isFolder;
                item.isLink = info.isLink;
            }

            result.add (item);
        }

        ::closedir (dir);
        return result;
    }

    bool removeFile (const juce::File& file)
    {
        const auto path = systemPathOf (file);
        struct stat info {};
        // lstat() makes a link to a folder count as a link, so unlink() takes the link away and
        // leaves the folder alone.
        return ::lstat (path.c_str(), &info) == 0 && ! S_ISDIR (info.st_mode) && ::unlink (path.c_str()) == 0;
    }
}

#endif

namespace Platform
{
    bool isExistingFile (const juce::File& file)
    {
        const auto info = statFile (file);
        return info.exists && ! info.isFolder;
    }
}
