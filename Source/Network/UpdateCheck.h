#pragma once

#include "Network/NetworkJobPool.h"
#include "Network/UpdateManifest.h"

#include <functional>

// One check of the maker's manifest for a newer version: fetched on a network
// job, compared with the running version there, and handed back on the
// message thread.

inline constexpr int updateConnectTimeoutMs = 3000;
inline constexpr int updateMaxRedirects = 5;
inline constexpr const char* manifestUrlEnvironmentVariable = "TRELLUM_UPDATE_MANIFEST_URL";

// Where the check asks and what it accepts.
struct UpdateSource
{
    juce::URL manifestUrl;
    juce::String makerHost;  // the host that download links must be on
    juce::String platform;   // the manifest's platform key

    // https on the maker host with the manifest path, this build's platform.
    static UpdateSource forMakerHost (const juce::String& makerHost);

    // The editor's source: the build's maker host, with the manifest read from
    // $TRELLUM_UPDATE_MANIFEST_URL instead when that holds an http or https
    // address (scripted runs and tests keep the check on this machine; links
    // must still be on the maker host).
    static UpdateSource forThisBuild();
};

// GETs the manifest (connection time-out 3,000 ms, at most 5 redirects) and
// parses it. Not ok when nothing opens, the status is 400 or more, or the
// request is cancelled (currentNetworkRequest, when set, is checked before
// opening and after reading; its stream is published while the body is read).
// Blocks: call it on a pool thread.
UpdateManifestInfo fetchUpdateManifest (const UpdateSource& source);

struct UpdateCheckResult
{
    UpdateManifestInfo manifest;
    bool available = false;  // ok and the manifest's version is higher than the running one
    juce::String link;       // the manifest's link when available, else empty
};

// Runs the check as one network job on the pool. onResult is called on the
// message thread; it is dropped when no message loop runs. It may arrive after
// its requester has gone: capture a weak or safe pointer and test it there.
void runUpdateCheckJob (NetworkJobPool& pool, const UpdateSource& source, const juce::String& currentVersion,
                        std::function<void (const UpdateCheckResult&)> onResult);
