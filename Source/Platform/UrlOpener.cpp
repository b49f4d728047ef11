#include "UrlOpener.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace Platform
{
namespace
{
    std::mutex openerLock;

    UrlOpenerFunction& installedOpener()
    {
        static UrlOpenerFunction opener;
        return opener;
    }

    // Openers started earlier, reaped on the next launch so that none of them stays a zombie
    // for longer than one further link. Guarded by openerLock.
    std::vector<pid_t>& startedOpeners()
    {
        static std::vector<pid_t> pids;
        return pids;
    }

    void reapFinishedOpeners()
    {
        auto& pids = startedOpeners();
        pids.erase (std::remove_if (pids.begin(), pids.end(),
                                    [] (pid_t pid) { return waitpid (pid, nullptr, WNOHANG) != 0; }),
                    pids.end());
    }

    // JUCE's launchInDefaultBrowser hands the address to `/bin/sh -c 'xdg-open "<url>"'`, where
    // `$(...)`, backquotes and quotes in the address would run as commands. xdg-open is started
    // directly instead, the address its one argument, in a session of its own so that the host's
    // terminal signals do not reach the browser it starts.
    bool launchXdgOpen (const juce::URL& url)
    {
        const auto address = url.toString (true);
        if (address.isEmpty())
            return false;

        const std::string program = "xdg-open";
        std::string argument = address.toStdString();
        char* const argv[] = { const_cast<char*> (program.c_str()), argument.data(), nullptr };

        posix_spawnattr_t attributes;
        if (posix_spawnattr_init (&attributes) != 0)
            return false;
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSID);

        const std::lock_guard<std::mutex> lock (openerLock);
        reapFinishedOpeners();

        pid_t pid = 0;
        const auto result = posix_spawnp (&pid, program.c_str(), nullptr, &attributes, argv, environ);
        posix_spawnattr_destroy (&attributes);

        if (result != 0)
            return false;

        startedOpeners().push_back (pid);
        return true;
    }
}

bool openUrlInBrowser (const juce::URL& url)
{
    UrlOpenerFunction opener;
    {
        const std::lock_guard<std::mutex> lock (openerLock);
        opener = installedOpener();
    }
    if (opener)
        return opener (url);
    return launchXdgOpen (url);
}

UrlOpenerFunction setUrlOpener (UrlOpenerFunction opener)
{
    const std::lock_guard<std::mutex> lock (openerLock);
    auto previous = std::move (installedOpener());
    installedOpener() = std::move (opener);
    return previous;
}
}
