/*
 * Builds the manifest address, fetches and parses the manifest on a pool thread and posts the
 * outcome to the message thread. The request state reaches the fetch through the thread-local
 * pointer that the job runner sets, so a fetch called outside a job works but cannot be cancelled.
 */
#include "Network/UpdateCheck.h"

#include "Network/ResponseBody.h"
#include "Network/VersionCompare.h"
#include "Platform/SystemText.h"
#include "Shared/MakerSite.h"

#include <juce_events/juce_events.h>

UpdateSource UpdateSource::forMakerHost (const juce::String& makerHost)
{
    return { juce::URL ("https://" + makerHost + updateManifestPath), makerHost, updatePlatformKey };
}

UpdateSource UpdateSource::forThisBuild()
{
    auto source = forMakerHost (MakerSite::getHost());
    const auto manifest = Platform::environmentValue (manifestUrlEnvironmentVariable).trim();
    // Only the address is replaced; the host that links are checked against stays.
    if (manifest.startsWithIgnoreCase ("https://") || manifest.startsWithIgnoreCase ("http://"))
        source.manifestUrl = juce::URL (manifest);
    return source;
}

UpdateManifestInfo fetchUpdateManifest (const UpdateSource& source)
{
    auto* state = currentNetworkRequest;
    const auto cancelled = [state] { return state != nullptr && state->cancelled.load(); };

    if (cancelled())
        return {};

    // Stays 0 when no status is reported, which passes the test below.
    int status = 0;
    auto stream = source.manifestUrl.createInputStream (
        juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
            .withConnectionTimeoutMs (updateConnectTimeoutMs)
            .withNumRedirectsToFollow (updateMaxRedirects)
            .withStatusCode (&status));

    if (stream == nullptr || status >= 400)
        return {};

    juce::String body;
    {
        // The cast gives null for another kind of stream; a cancel then takes effect only between
        // pieces. The inner scope withdraws the stream before the reset below destroys it.
        const ScopedActiveStream published (state, dynamic_cast<juce::WebInputStream*> (stream.get()));
        body = readResponseBody (*stream, state);
    }
    stream.reset();

    // A cancelled read may have returned part of the body, which must not be parsed.
    if (cancelled())
        return {};

    return parseUpdateManifest (body, source.platform, source.makerHost);
}

void runUpdateCheckJob (NetworkJobPool& pool, const UpdateSource& source, const juce::String& currentVersion,
                        std::function<void (const UpdateCheckResult&)> onResult)
{
    // Source and version are captured as copies, because the job can outlive the caller's objects.
    runNetworkJob (pool, [source, currentVersion, onResult = std::move (onResult)]
    {
        UpdateCheckResult result;
        result.manifest = fetchUpdateManifest (source);
        result.available = result.manifest.ok && compareVersions (result.manifest.latestVersion, currentVersion) > 0;
        result.link = result.available ? result.manifest.downloadUrl : juce::String();

        juce::MessageManager::callAsync ([onResult, result] { if (onResult) onResult (result); });
    });
}
