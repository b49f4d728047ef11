#pragma once

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Files and environment values by their bytes, which need not be UTF-8: what
// the tests of such names write and read behind the plug-in's back. Header
// only, as the host tests link no test support library.
namespace RawFiles
{
    inline bool writeRaw (const std::string& path, const std::string& content)
    {
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const auto written = ::write (fd, content.data(), content.size()) == (ssize_t) content.size();
        return ::close (fd) == 0 && written;
    }

    inline std::optional<std::string> readRaw (const std::string& path)
    {
        const auto fd = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        std::string content;
        char buffer[4096];
        for (ssize_t n; (n = ::read (fd, buffer, sizeof (buffer))) > 0;)
            content.append (buffer, (size_t) n);
        ::close (fd);
        return content;
    }

    inline bool existsRaw (const std::string& path)
    {
        struct stat info {};
        return ::lstat (path.c_str(), &info) == 0;
    }

    // Sets or unsets environment variables for one scope.
    class ScopedEnvironment
    {
    public:
        ScopedEnvironment() = default;
        ScopedEnvironment (const ScopedEnvironment&) = delete;
        ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

        ~ScopedEnvironment()
        {
            for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            {
                if (it->second.has_value())
                    ::setenv (it->first.c_str(), it->second->c_str(), 1);
                else
                    ::unsetenv (it->first.c_str());
            }
        }

        // Unset when value holds nothing (or is null).
        void set (const char* name, const std::optional<std::string>& value)
        {
            const char* old = std::getenv (name);
            saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
            if (value.has_value())
                ::setenv (name, value->c_str(), 1);
            else
                ::unsetenv (name);
        }

        void set (const char* name, const char* value)
        {
            set (name, value != nullptr ? std::optional<std::string> (value) : std::nullopt);
        }

    private:
        std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    };
}
