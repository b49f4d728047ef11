#include "UrlOpener.h"

#include <mutex>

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
    return url.launchInDefaultBrowser();
}

UrlOpenerFunction setUrlOpener (UrlOpenerFunction opener)
{
    const std::lock_guard<std::mutex> lock (openerLock);
    auto previous = std::move (installedOpener());
    installedOpener() = std::move (opener);
    return previous;
}
}
