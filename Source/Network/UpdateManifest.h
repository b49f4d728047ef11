#pragma once

#include <juce_core/juce_core.h>

// The maker's update manifest: a JSON object with "latestVersion" and the
// download links per platform in "artifacts" (preferred) or "downloads". Links
// are accepted only over https and only on the maker's host or its "www." form.

// The manifest key of this build's platform.
inline constexpr const char* updatePlatformKey = "linux";

// The manifest's path on the maker's host.
inline constexpr const char* updateManifestPath = "/content/plugins/Trellum/manifest.json";

// What one fetch of the manifest gave: ok when a manifest with a non-empty
// version was read; the accepted link for the platform, or empty.
struct UpdateManifestInfo
{
    bool ok = false;
    juce::String latestVersion;
    juce::String downloadUrl;
};

// Accepted when the scheme is https (any letter case) and the address's
// authority (before the first "/", "?" or "#") is exactly the maker host or
// "www." and the maker host (any letter case), optionally followed by a
// numeric port. An authority holding user information ("@"), a backslash or
// anything else is rejected: a browser would go elsewhere than the text seems
// to say. So is an address holding a character that a URL cannot hold as written
// (see hasOnlyUrlCharacters): quotes, backquotes, braces, spaces, controls.
bool isTrustedDownloadUrl (const juce::URL& link, const juce::String& makerHost);

// The text trimmed, made absolute (an "https://" or "http://" text as it is; a
// text starting with "/" after "https://" and the maker host; anything else
// after that and "/"), then returned when trusted, else empty.
juce::String resolveDownloadUrl (const juce::String& text, const juce::String& makerHost);

struct PlatformDownload
{
    bool found = false;
    juce::String url;
};

// The platform's entry of a download table: a link text, or an object whose
// "url" holds one; found when it resolves to an accepted link.
PlatformDownload pickPlatformDownload (const juce::var& table, const juce::String& platform,
                                       const juce::String& makerHost);

// Not ok for text that is not a JSON object (or nested implausibly deep, or
// holding a number the parser cannot take) or a blank "latestVersion" (a
// string, or a JSON number as its text). The link comes from "artifacts",
// else from "downloads"; empty when neither gives one.
UpdateManifestInfo parseUpdateManifest (const juce::String& text, const juce::String& platform,
                                        const juce::String& makerHost);
