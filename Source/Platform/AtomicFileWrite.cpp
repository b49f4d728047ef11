/*
 * Replaces a file's contents by filling a sibling file and moving it over the target, through
 * JUCE's file classes on Windows and POSIX calls elsewhere. The sibling sits in the target's own
 * folder because a rename replaces in one step only within a single file system. Both byte
 * versions return true only after that move; if a step fails once the sibling exists, they delete
 * it and return false. The text version at the end serves both platforms.
 */
#include "Platform/AtomicFileWrite.h"

#if JUCE_WINDOWS

namespace Platform
{
    namespace
    {
        // A short name, so that a target whose name is near the file-system limit
        // still gets a temporary sibling.
        juce::File createTemporarySibling (const juce::File& target)
        {
            const auto folder = target.getParentDirectory();

            for (int attempt = 0; attempt < 16; ++attempt)
            {
                const auto name = ".trellum-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
                const auto candidate = folder.getChildFile (name);

                // create() also reports success for a file that is already there, so exists() has
                // to rule that out first.
                if (! candidate.exists() && candidate.create().wasOk())
                    return candidate;
            }

            return {};
        }
    }

    bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
    {
        if (target == juce::File() || target.isDirectory())
            return false;

        const auto temporary = createTemporarySibling (target);
        if (temporary == juce::File())
            return false;

        bool written = false;
        {
            juce::FileOutputStream out (temporary);

            // JUCE opens an existing file at its end for appending, hence the reset to position 0
            // and length 0.
            if (out.openedOk() && out.setPosition (0) && out.truncate().wasOk())
            {
                written = (numBytes == 0 || out.write (data, numBytes));
                // The stream buffers, so a full disk may only show at the flush; the status is
                // read after it.
                out.flush();
                written = written && out.getStatus().wasOk();
            }
        }

        if (written && temporary.getSize() == (juce::int64) numBytes && temporary.replaceFileIn (target))
            return true;

        temporary.deleteFile();
        return false;
    }
}

#else

#include "Platform/SystemText.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The target's folder or name may hold bytes that are not UTF-8, which only
// the system calls reach (systemPathOf); JUCE's file streams would name
// another file.
namespace Platform
{
    namespace
    {
        bool writeAll (int fd, const char* data, size_t numBytes)
        {
            while (numBytes > 0)
            {
                // write() may take fewer bytes than asked: if it takes 4 of 10, data moves on by 4
                // and the loop asks again for the remaining 6.
                const auto n = ::write (fd, data, numBytes);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return false;
                data += n;
                numBytes -= (size_t) n;
            }

            return true;
        }

        // A new file beside the target, with a short name, so that a target
        // whose name is near the file-system limit still gets a sibling.
        std::string createTemporarySibling (const std::string& folder, int& fd)
        {
            for (int attempt = 0; attempt < 16; ++attempt)
            {
                const auto name = ".trellum-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) + ".tmp";
                auto candidate = folder + "/" + name.toStdString();

                // O_EXCL makes the check for an existing name and the creation one step, so a file
                // or link already there is never opened.
                fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
                if (fd >= 0)
                    return candidate;
                // Only a name clash is cured by another random name; a missing folder or a lack of
                // permission would fail the same way again.
                if (errno != EEXIST)
                    break;
            }

            return {};
        }
    }

    bool writeFileAtomically (const juce::File& target, const void* data, size_t numBytes)
    {
        if (target == juce::File())
            return false;

        const auto path = systemPathOf (target);
        const auto slash = path.rfind ('/');
        if (slash == std::string::npos)
            return false;

        struct stat info {};
        if (::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
            return false;

        int fd = -1;
        const auto temporary = createTemporarySibling (slash == 0 ? std::string ("/") : path.substr (0, slash), fd);
        if (temporary.empty())
            return false;

        const bool written = writeAll (fd, static_cast<const char*> (data), numBytes);
        // Closed whether or not the write succeeded, and before the rename, since some file
        // systems report a write error only at close.
        const bool closed = ::close (fd) == 0;

        if (written && closed && ::rename (temporary.c_str(), path.c_str()) == 0)
            return true;

        ::unlink (temporary.c_str());
        return false;
    }
}

#endif

namespace Platform
{
    bool writeFileAtomically (const juce::File& target, const juce::String& text)
    {
        const auto* utf8 = text.toRawUTF8();
        return writeFileAtomically (target, utf8, text.getNumBytesAsUTF8());
    }
}
