#include "Network/ResponseBody.h"
#include "Network/UpdateManifest.h"
#include "Network/VersionCompare.h"
#include "Shared/JsonNesting.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    const juce::String maker = "dorvane.example";
}

TEST (UpdateManifest, CompareVersions)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };

    const Case cases[] = {
        { "1.0.60", "1.0.60 Beta", 0 },
        { "1.0.60 Beta", "1.0.60.0", 0 },
        { "1.0.61", "1.0.60 Beta", 1 },
        { "1.0.60.1", "1.0.60 Beta", 1 },
        { "1.0.59", "1.0.60 Beta", -1 },
        { "1.2", "1.2.0.0", 0 },
        { "1.10", "1.9", 1 },
        { "v2", "1.9", 1 },
        { "v2", "2", 0 },
        { "  1.0.61  ", "1.0.61", 0 },
        { "", "0.0", 0 },
        { "", "0.1", -1 },
        { "1..2", "1.0.2", 0 },
        { "1.x", "1.0", 0 },
        { "1.2b7", "1.2", 0 },           // the run ends at the first non-digit
        { "1.b7", "1.7", 0 },            // characters before the run are skipped
        { "1.99999999999999999999", "1.2147483647", 0 }, // saturates at the largest int
        { "1.99999999999999999999", "1.2147483646", 1 },
        { "1.0.60", "1.0.60-rc1", 0 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST (UpdateManifest, TrustedDownloadLinks)
{
    struct Case
    {
        const char* link;
        bool trusted;
    };

    const Case cases[] = {
        { "https://dorvane.example/files/setup.exe", true },
        { "https://www.dorvane.example/files/setup.exe", true },
        { "HTTPS://DORVANE.EXAMPLE/files/setup.exe", true },
        { "https://WWW.Dorvane.Example", true },
        { "https://dorvane.example:8443/setup.exe", true },
        { "https://dorvane.example:/setup.exe", true },
        { "https://dorvane.example?file=@evil.example", true },
        { "https://dorvane.example#@evil.example", true },
        // user information: the browser goes to the host after "@"
        { "https://dorvane.example:x@evil.example/setup.exe", false },
        { "https://dorvane.example:443@evil.example/setup.exe", false },
        { "https://dorvane.example@evil.example/setup.exe", false },
        { "https://user@dorvane.example/setup.exe", false },
        { "https://@dorvane.example/setup.exe", false },
        // backslashes end the host for a browser
        { "https://evil.example\\@dorvane.example/setup.exe", false },
        { "https://dorvane.example\\.evil.example/setup.exe", false },
        // other hosts
        { "https://evil.example/setup.exe", false },
        { "https://cdn.dorvane.example/setup.exe", false },
        { "https://wwwdorvane.example/setup.exe", false },
        { "https://www.www.dorvane.example/setup.exe", false },
        { "https://dorvane.example.evil.example/setup.exe", false },
        { "https://evil-dorvane.example/setup.exe", false },
        { "https://dorvane.example./setup.exe", false },
        { "https://dorvane.example:https/setup.exe", false },
        // no host where the browser looks for one
        { "https:////evil.example/setup.exe", false },
        { "https:///dorvane.example/setup.exe", false },
        { "https://", false },
        // not https
        { "http://dorvane.example/setup.exe", false },
        { "ftp://dorvane.example/setup.exe", false },
        { "javascript:alert(1)//dorvane.example", false },
        { "dorvane.example/setup.exe", false },
        { "", false },
        // characters no URL holds as written, which a shell or an opener could act on
        { "https://dorvane.example/dl/$(touch${IFS}/tmp/x)", false },
        { "https://dorvane.example/dl/`touch /tmp/x`", false },
        { "https://dorvane.example/dl/\"; touch /tmp/x; \"", false },
        { "https://dorvane.example/dl/a b", false },
        { "https://dorvane.example/dl/a\nb", false },
        { "https://dorvane.example/dl/a|b", false },
        { "https://dorvane.example/dl/<b>", false },
        { "https://dorvane.example/dl/a%2", false },
        { "https://dorvane.example/dl/a%zz", false },
        { "https://dorvane.example/dl/setup%20v2.exe?x=1&y=(2)#top", true },
        { "https://dorvane.example/dl/$(ls)", true }, // legal characters, handed on as one argument
    };

    for (const auto& c : cases)
        EXPECT_EQ (isTrustedDownloadUrl (juce::URL (c.link), maker), c.trusted) << c.link;

    EXPECT_FALSE (isTrustedDownloadUrl (juce::URL ("https://dorvane.example/x"), {}));
    EXPECT_FALSE (isTrustedDownloadUrl (juce::URL (juce::String (juce::CharPointer_UTF8 ("https://dorvane.example/caf\xc3\xa9"))),
                                        maker));
}

TEST (UpdateManifest, ResolveDownloadUrl)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };

    const Case cases[] = {
        { "/files/setup.exe", "https://dorvane.example/files/setup.exe" },
        { "files/setup.exe", "https://dorvane.example/files/setup.exe" },
        { "  /files/setup.exe \n", "https://dorvane.example/files/setup.exe" },
        { "https://www.dorvane.example/setup.exe", "https://www.dorvane.example/setup.exe" },
        { "HTTPS://dorvane.example/setup.exe", "HTTPS://dorvane.example/setup.exe" },
        { "//evil.example/setup.exe", "https://dorvane.example//evil.example/setup.exe" }, // a path on the maker host
        { "@evil.example/setup.exe", "https://dorvane.example/@evil.example/setup.exe" },
        { "https://@evil.example/setup.exe", "" },
        { "http://dorvane.example/setup.exe", "" },
        { "https://evil.example/setup.exe", "" },
        { "https://dorvane.example:x@evil.example/setup.exe", "" },
        { "/dl/$(touch${IFS}/tmp/x)", "" },
        { "https://dorvane.example/dl/?q=`id`", "" }, // hidden by juce::URL's re-escaped query
        { "https://dorvane.example/dl/?q=\"x\"", "" },
        { "https://dorvane.example/dl#a#b", "" }, // re-escaped by juce::URL too
        { "", "" },
        { "   ", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (resolveDownloadUrl (c.text, maker), juce::String (c.expected)) << c.text;
}

TEST (UpdateManifest, Parse)
{
    struct Case
    {
        const char* name;
        juce::String json;
        bool ok;
        const char* version;
        const char* link;
    };

    const Case cases[] = {
        { "relative link under artifacts",
          R"({"latestVersion": "1.0.61", "artifacts": {"linux": "/files/setup.exe"}})", true, "1.0.61",
          "https://dorvane.example/files/setup.exe" },
        { "object entry with url",
          R"({"latestVersion": " 1.0.61 ", "artifacts": {"linux": {"url": "files/trellum.tar.gz"}}})", true, "1.0.61",
          "https://dorvane.example/files/trellum.tar.gz" },
        { "artifacts rejected, downloads taken",
          R"({"latestVersion": "1.0.61", "artifacts": {"linux": "http://dorvane.example/a"},
              "downloads": {"linux": {"url": "https://www.dorvane.example/b"}}})", true, "1.0.61",
          "https://www.dorvane.example/b" },
        { "artifacts on another host, downloads taken",
          R"({"latestVersion": "1.0.61", "artifacts": {"linux": "https://evil.example/a"},
              "downloads": {"linux": "/b"}})", true, "1.0.61", "https://dorvane.example/b" },
        { "artifacts before downloads",
          R"({"latestVersion": "1.0.61", "downloads": {"linux": "/b"}, "artifacts": {"linux": "/a"}})", true, "1.0.61",
          "https://dorvane.example/a" },
        { "only other platforms",
          R"({"latestVersion": "1.0.61", "artifacts": {"mac": "/m", "win": "/w"}})", true, "1.0.61", "" },
        { "platform key is exact",
          R"({"latestVersion": "1.0.61", "artifacts": {"Linux": "/l"}})", true, "1.0.61", "" },
        { "entry of another type",
          R"({"latestVersion": "1.0.61", "artifacts": {"linux": 5}, "downloads": {"linux": ["/x"]}})", true, "1.0.61", "" },
        { "object entry without url",
          R"({"latestVersion": "1.0.61", "artifacts": {"linux": {"href": "/x"}}})", true, "1.0.61", "" },
        { "table that is not an object",
          R"({"latestVersion": "1.0.61", "artifacts": "/x", "downloads": [1]})", true, "1.0.61", "" },
        { "no tables", R"({"latestVersion": "2"})", true, "2", "" },
        { "number version", R"({"latestVersion": 1.5})", true, "1.5", "" },
        { "integer version", R"({"latestVersion": 2})", true, "2", "" },
        { "blank version", R"({"latestVersion": "  ", "artifacts": {"linux": "/x"}})", false, "", "" },
        { "missing version", R"({"artifacts": {"linux": "/x"}})", false, "", "" },
        { "boolean version", R"({"latestVersion": true})", false, "", "" },
        { "object version", R"({"latestVersion": {"v": "2"}})", false, "", "" },
        { "array", R"(["latestVersion", "2"])", false, "", "" },
        { "string", R"("1.0.61")", false, "", "" },
        { "number", "2", false, "", "" },
        { "plain text", "Not found", false, "", "" },
        { "html", "<html><body>1.0.61</body></html>", false, "", "" },
        { "empty", "", false, "", "" },
        { "cut off", R"({"latestVersion": "1.0.61", "artifacts": {"linux": "/x)", false, "", "" },
        { "nested far too deep", juce::String::repeatedString ("[", 200000), false, "", "" },
        { "integer beyond 64 bits", R"({"latestVersion": "2", "size": -9223372036854775808})", false, "", "" },
        { "integer version beyond 64 bits", R"({"latestVersion": 123456789012345678901234567890})", false, "", "" },
        { "exponent beyond 32 bits", R"({"latestVersion": "2", "x": [1e99999999999]})", false, "", "" },
        { "deep inside an object", "{\"latestVersion\": \"2\", \"x\": " + juce::String::repeatedString ("[", 100) + "}",
          false, "", "" },
    };

    for (const auto& c : cases)
    {
        const auto info = parseUpdateManifest (c.json, updatePlatformKey, maker);
        EXPECT_EQ (info.ok, c.ok) << c.name;
        EXPECT_EQ (info.latestVersion, juce::String (c.version)) << c.name;
        EXPECT_EQ (info.downloadUrl, juce::String (c.link)) << c.name;
    }
}

TEST (UpdateManifest, PickPlatformDownload)
{
    const auto table = juce::JSON::parse (R"({"linux": "/l", "win": "http://dorvane.example/w"})");

    const auto linux = pickPlatformDownload (table, "linux", maker);
    EXPECT_TRUE (linux.found);
    EXPECT_EQ (linux.url, "https://dorvane.example/l");

    EXPECT_FALSE (pickPlatformDownload (table, "win", maker).found);
    EXPECT_FALSE (pickPlatformDownload (table, "mac", maker).found);
    EXPECT_FALSE (pickPlatformDownload (table, "", maker).found);
    EXPECT_FALSE (pickPlatformDownload ({}, "linux", maker).found);
}

TEST (UpdateManifest, JsonNestingLimit)
{
    EXPECT_TRUE (isJsonNestingWithin (R"({"a": [[1]]})", 3));
    EXPECT_FALSE (isJsonNestingWithin (R"({"a": [[1]]})", 2));
    EXPECT_TRUE (isJsonNestingWithin (R"({"a": "[[[[[[\"[[[["})", 1));
    EXPECT_TRUE (isJsonNestingWithin ("", 0));
}

// Body bytes that are not UTF-8 (a character cut short at the end, a byte no
// character starts with) make no manifest, and are read no further than they go.
TEST (UpdateManifest, BodyThatIsNotUtf8IsNoManifest)
{
    const std::initializer_list<unsigned char> tails[] = { { 0xff }, { 0xf0 }, { 0xe2, 0x82 }, { 0xc0, 0xaf } };

    for (const auto& tail : tails)
    {
        const juce::String json = R"({"latestVersion": "9.9", "artifacts": {"linux": "/a"}})";
        juce::MemoryBlock body (json.toRawUTF8(), json.getNumBytesAsUTF8());
        for (auto byte : tail)
            body.append (&byte, 1);

        juce::MemoryInputStream stream (body, false);
        EXPECT_FALSE (parseUpdateManifest (readResponseBody (stream, nullptr), updatePlatformKey, maker).ok) << (int) *tail.begin();
    }
}

// Version texts made from bytes without a check may end inside a character;
// the comparison reads none of what lies beyond the text.
TEST (UpdateManifest, CompareVersionsOfTextThatIsNotUtf8)
{
    for (const char* bytes : { "1.2\xff", "1.2\xf0", "1.2.\xf4\x8f", "1\xe2.2" })
    {
        const auto version = juce::String::fromUTF8 (bytes, (int) strlen (bytes));
        EXPECT_EQ (compareVersions (version, "1.2"), 0) << bytes;
        EXPECT_EQ (compareVersions ("1.3", version), 1) << bytes;
        EXPECT_EQ (compareVersions (version, version), 0) << bytes;
    }
}
