/*
 * Turns manifest text into a version and at most one accepted link. The text passes depth and
 * number checks before it is parsed, then the version is read, then the platform is looked up in
 * up to two tables, where a link is made absolute and checked against the maker host. Without a
 * version the result is not ok; without an accepted link it is ok with an empty address.
 */
#include "Network/UpdateManifest.h"

#include "Shared/JsonNesting.h"
#include "Shared/JsonNumbers.h"
#include "Shared/UrlCharacters.h"

namespace
{
    // The manifest nests three levels; anything far deeper is not a manifest.
    constexpr int maxManifestDepth = 16;

    // True for empty text too, which is how an authority without a port passes.
    bool isPortText (const juce::String& text)
    {
        return text.containsOnly ("0123456789");
    }

    // A JSON number 2 becomes "2"; a boolean, null, array or object gives an empty text, which the
    // parser below treats as no version.
    juce::String versionText (const juce::var& value)
    {
        if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
            return value.toString().trim();

        return {};
    }
}

bool isTrustedDownloadUrl (const juce::URL& link, const juce::String& makerHost)
{
    const auto address = link.toString (false);
    if (! hasOnlyUrlCharacters (link.toString (true)))
        return false;

    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd < 0 || ! address.substring (0, schemeEnd).equalsIgnoreCase ("https"))
        return false;

    const auto rest = address.substring (schemeEnd + 3);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);

    if (authority.containsAnyOf ("@\\"))
        return false;

    const auto colon = authority.indexOfChar (':');
    const auto host = colon < 0 ? authority : authority.substring (0, colon);
    const auto port = colon < 0 ? juce::String() : authority.substring (colon + 1);

    if (host.isEmpty() || ! isPortText (port))
        return false;

    const auto maker = makerHost.toLowerCase();
    const auto hostLower = host.toLowerCase();

    return maker.isNotEmpty() && (hostLower == maker || hostLower == "www." + maker);
}

juce::String resolveDownloadUrl (const juce::String& text, const juce::String& makerHost)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return {};

    const auto base = "https://" + makerHost;
    juce::String candidate;

    // An http text is kept as it is here and then refused by the https test. Text with another
    // scheme is treated as a path on the maker host.
    if (trimmed.startsWithIgnoreCase ("https://") || trimmed.startsWithIgnoreCase ("http://"))
        candidate = trimmed;
    else if (trimmed.startsWithChar ('/'))
        candidate = base + trimmed;
    else
        candidate = base + "/" + trimmed;

    // The text itself is checked too: juce::URL decodes and re-escapes a query, which would
    // hide characters that the stored link still holds.
    return hasOnlyUrlCharacters (candidate) && isTrustedDownloadUrl (juce::URL (candidate), makerHost)
             ? candidate : juce::String();
}

PlatformDownload pickPlatformDownload (const juce::var& table, const juce::String& platform,
                                       const juce::String& makerHost)
{
    const auto* object = table.getDynamicObject();
    if (platform.isEmpty() || object == nullptr || ! object->hasProperty (platform))
        return {};

    const auto entry = object->getProperty (platform);
    juce::String link;

    if (entry.isString())
        link = resolveDownloadUrl (entry.toString(), makerHost);
    else if (auto* entryObject = entry.getDynamicObject())
        link = resolveDownloadUrl (entryObject->getProperty ("url").toString(), makerHost);
    else
        return {};

    // A link that was refused counts as not found, so the caller goes on to its next table.
    return { link.isNotEmpty(), link };
}

UpdateManifestInfo parseUpdateManifest (const juce::String& text, const juce::String& platform,
                                        const juce::String& makerHost)
{
    // Both checks read the raw text, so they must come before the parser does.
    if (! isJsonNestingWithin (text, maxManifestDepth) || ! areJsonNumbersWithinRange (text))
        return {};

    juce::var parsed;
    if (juce::JSON::parse (text, parsed).failed() || parsed.getDynamicObject() == nullptr)
        return {};

    UpdateManifestInfo info;
    info.latestVersion = versionText (parsed.getProperty ("latestVersion", {}));

    if (info.latestVersion.isEmpty())
        return {};

    auto pick = pickPlatformDownload (parsed.getProperty ("artifacts", {}), platform, makerHost);
    if (! pick.found)
        pick = pickPlatformDownload (parsed.getProperty ("downloads", {}), platform, makerHost);

    info.ok = true;
    info.downloadUrl = pick.url;
    return info;
}
