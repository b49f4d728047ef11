#include "Platform/RegularFileRead.h"

#include "Platform/SystemText.h"

#if JUCE_WINDOWS

namespace Platform
{
    // Named pipes live outside the file system's folders here, so an ordinary
    // open of a path cannot wait on one.
    FileReadResult readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();

        if (! file.exists())
            return FileReadResult::missing;
        if (! file.existsAsFile())
            return FileReadResult::notRegularFile;
        if (file.getSize() > maxBytes)
            return FileReadResult::tooLarge;

        juce::FileInputStream in (file);
        if (! in.openedOk())
            return FileReadResult::failed;

        in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);
        return (juce::int64) data.getSize() > maxBytes ? FileReadResult::tooLarge : FileReadResult::ok;
    }
}

#else

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform
{
    namespace
    {
        class Descriptor
        {
        public:
            explicit Descriptor (int fd) noexcept : value (fd) {}
            ~Descriptor() { if (value >= 0) ::close (value); }

            Descriptor (const Descriptor&) = delete;
            Descriptor& operator= (const Descriptor&) = delete;

            int get() const noexcept { return value; }

        private:
            int value;
        };
    }

    FileReadResult readRegularFile (const juce::File& file, juce::int64 maxBytes, juce::MemoryBlock& data)
    {
        data.reset();

        if (file == juce::File() || maxBytes < 0)
            return FileReadResult::missing;

        // Without O_NONBLOCK opening a pipe for reading waits for a writer; the
        // type is then checked on what was opened, so nothing can be swapped in
        // between a check and the open.
        const Descriptor fd (::open (systemPathOf (file).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.get() < 0)
            return errno == ENOENT || errno == ENOTDIR ? FileReadResult::missing : FileReadResult::failed;

        struct stat info {};
        if (::fstat (fd.get(), &info) != 0)
            return FileReadResult::failed;
        if (! S_ISREG (info.st_mode))
            return FileReadResult::notRegularFile;
        if ((juce::int64) info.st_size > maxBytes)
            return FileReadResult::tooLarge;

        // The file may grow after the size was read: never take more than one
        // byte past the limit.
        data.setSize ((size_t) info.st_size + 1, false);
        size_t total = 0;

        for (;;)
        {
            if (total == data.getSize())
            {
                if ((juce::int64) total > maxBytes)
                    break;
                data.setSize (juce::jmin (total * 2 + 4096, (size_t) maxBytes + 1), false);
            }

            const auto n = ::read (fd.get(), static_cast<char*> (data.getData()) + total, data.getSize() - total);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
            {
                data.reset();
                return FileReadResult::failed;
            }
            if (n == 0)
                break;
            total += (size_t) n;
        }

        if ((juce::int64) total > maxBytes)
        {
            data.reset();
            return FileReadResult::tooLarge;
        }

        data.setSize (total, false);
        return FileReadResult::ok;
    }
}

#endif
