#include "Platform/SetAsideFile.h"

#include "Platform/AtomicFileWrite.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace Platform
{
    namespace
    {
        constexpr int maxAsideNames = 1000;

        juce::File asideName (const juce::File& file, int number)
        {
            const auto name = file.getFileNameWithoutExtension() + "-unreadable"
                              + (number > 1 ? "-" + juce::String (number) : juce::String()) + file.getFileExtension();
            return juce::File (file.getParentDirectory().getFullPathName() + juce::File::getSeparatorString() + name);
        }

        // A second name for the file (a hard link): the file stays where it is
        // until the new one replaces it. link() never replaces what is there.
        // Where the file system has no links, the name is first made as an empty
        // file of ours, then the file is moved onto it.
        struct Aside
        {
            juce::File file;
            bool linked = false;
        };

        Aside keepAside (const juce::File& file)
        {
            const auto filePath = file.getFullPathName();
            const auto* path = filePath.toRawUTF8();

            for (int number = 1; number <= maxAsideNames; ++number)
            {
                const auto aside = asideName (file, number);
                const auto asideFullPath = aside.getFullPathName();
                const auto* asidePath = asideFullPath.toRawUTF8();

                if (::link (path, asidePath) == 0)
                    return { aside, true };

                if (errno == EEXIST)
                    continue;

                const auto fd = ::open (asidePath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0)
                {
                    if (errno == EEXIST)
                        continue;
                    return {};
                }

                ::close (fd);
                if (std::rename (path, asidePath) == 0)
                    return { aside, false };

                ::unlink (asidePath);
                return {};
            }

            return {};
        }
    }

    juce::File replaceKeepingOld (const juce::File& file, const juce::String& text)
    {
        if (file == juce::File())
            return {};

        const auto aside = keepAside (file);
        if (aside.file == juce::File())
            return {};

        if (writeFileAtomically (file, text))
            return aside.file;

        // Nothing written: the old file goes back under its own name.
        const auto asidePath = aside.file.getFullPathName();
        if (aside.linked)
            ::unlink (asidePath.toRawUTF8());
        else if (! file.exists())
            std::rename (asidePath.toRawUTF8(), file.getFullPathName().toRawUTF8());

        return {};
    }
}
