// What the maker's server, or anyone between it and the user, may send as the
// update manifest: the body read as the update check reads it, parsed, its
// version compared with the running one and its accepted link opened (into the
// sandbox's recorder). Valid UTF-8 input is also taken as a link text and as a
// version text on its own.

#include "FuzzSandbox.h"

#include "Network/ResponseBody.h"
#include "Network/UpdateManifest.h"
#include "Network/VersionCompare.h"
#include "Platform/UrlOpener.h"
#include "Shared/MakerSite.h"

namespace
{
    constexpr const char* runningVersion = "1.0.60";

    bool isHexDigit (juce::juce_wchar c)
    {
        return juce::CharacterFunctions::getHexDigitValue (c) >= 0;
    }

    // Letters, digits, the unreserved and reserved marks of RFC 3986, and "%"
    // only before two hex digits: nothing a shell or a browser reads otherwise.
    // Written apart from the product's check, so that it checks that one.
    bool isWellFormedLink (const juce::String& link)
    {
        static const juce::String legal ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                         "-._~:/?#[]@!$&'()*+,;=");

        for (int i = 0; i < link.length(); ++i)
        {
            const auto c = link[i];
            if (c == '%')
            {
                if (! (isHexDigit (link[i + 1]) && isHexDigit (link[i + 2])))
                    return false;
                i += 2;
            }
            else if (! legal.containsChar (c))
            {
                return false;
            }
        }

        return true;
    }

    void checkAcceptedLink (const juce::String& link)
    {
        if (link.isEmpty())
            return;

        fuzzCheck (isTrustedDownloadUrl (juce::URL (link), MakerSite::getHost()), "an accepted link fails the trust check");
        fuzzCheck (isWellFormedLink (link), "an accepted link holds characters that are not legal in a URL");

        auto& opened = FuzzSandbox::get().openedLinks();
        opened.clear();
        Platform::openUrlInBrowser (juce::URL (link));
        fuzzCheck (opened.size() == 1, "opening the accepted link did not reach the recorder exactly once");
    }

    void checkVersionOrder (const juce::String& a, const juce::String& b)
    {
        fuzzCheck (compareVersions (a, a) == 0, "a version differs from itself");
        fuzzCheck (compareVersions (a, b) == -compareVersions (b, a), "versions compare differently both ways");
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    FuzzSandbox::get();
    const auto host = MakerSite::getHost();

    juce::MemoryInputStream body (data, size, false);
    const auto manifest = parseUpdateManifest (readResponseBody (body, nullptr), updatePlatformKey, host);

    if (manifest.ok)
    {
        checkVersionOrder (manifest.latestVersion, runningVersion);
        checkAcceptedLink (manifest.downloadUrl);
    }

    if (juce::String text; fuzzTextOf (data, size, text))
    {
        checkAcceptedLink (resolveDownloadUrl (text, host));

        const auto middle = text.length() / 2;
        checkVersionOrder (text.substring (0, middle), text.substring (middle));
    }

    return 0;
}
