/*
 * Keeps weak references to requests in one list behind a mutex; registering adds to it and a
 * cancel drains it. Expired entries stay until one of these calls, so the count can include
 * requests that have ended.
 */
#include "Network/NetworkRequestRegistry.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace
{
    struct Registry
    {
        std::mutex mutex;
        std::vector<std::weak_ptr<NetworkRequestState>> entries;
    };

    Registry& getRegistry()
    {
        static Registry registry;
        return registry;
    }
}

void registerNetworkRequest (const std::shared_ptr<NetworkRequestState>& state)
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard (registry.mutex);

    auto& entries = registry.entries;
    entries.erase (std::remove_if (entries.begin(), entries.end(), [] (const auto& entry) { return entry.expired(); }),
                   entries.end());
    entries.push_back (state);
}

void cancelAllNetworkRequests()
{
    // Strong references keep each state alive from the release of the mutex until its cancel has
    // returned.
    std::vector<std::shared_ptr<NetworkRequestState>> live;

    {
        auto& registry = getRegistry();
        const std::lock_guard<std::mutex> guard (registry.mutex);

        for (const auto& entry : registry.entries)
            if (auto state = entry.lock())
                live.push_back (std::move (state));

        // Emptied under the same lock as the copy, so a request registered later is left for the
        // next cancel.
        registry.entries.clear();
    }

    for (const auto& state : live)
        state->cancel();
}

int getNumRegisteredNetworkRequests()
{
    auto& registry = getRegistry();
    const std::lock_guard<std::mutex> guard (registry.mutex);
    return (int) registry.entries.size();
}
