#include "Shared/MakerSite.h"
#include "UrlRecorder.h"

#include <gtest/gtest.h>

TEST (UrlOpener, InstalledOpenerReceivesTheAddressAndItsAnswer)
{
    juce::StringArray seen;
    auto previous = Platform::setUrlOpener ([&seen] (const juce::URL& url)
                                            {
                                                seen.add (url.toString (true));
                                                return false;
                                            });
    EXPECT_FALSE (Platform::openUrlInBrowser (juce::URL ("https://dorvane.example/page?a=1")));
    EXPECT_EQ (seen, juce::StringArray ("https://dorvane.example/page?a=1"));

    // Installing the previous opener again hands back the test's one.
    auto mine = Platform::setUrlOpener (std::move (previous));
    ASSERT_TRUE (mine);
    EXPECT_FALSE (mine (juce::URL ("https://x.example/")));
    EXPECT_EQ (seen.size(), 2);
}

TEST (UrlOpener, ScopedRecorderRecordsAndRestores)
{
    juce::StringArray outer;
    auto previous = Platform::setUrlOpener ([&outer] (const juce::URL& url)
                                            {
                                                outer.add (url.toString (true));
                                                return true;
                                            });
    {
        ScopedUrlRecorder recorder;
        EXPECT_TRUE (Platform::openUrlInBrowser (MakerSite::getHomeUrl()));
        EXPECT_EQ (recorder.opened, juce::StringArray (MakerSite::getHomeUrl().toString (true)));
    }
    EXPECT_TRUE (outer.isEmpty());
    Platform::openUrlInBrowser (juce::URL ("https://y.example/"));
    EXPECT_EQ (outer, juce::StringArray ("https://y.example/"));
    Platform::setUrlOpener (std::move (previous));
}

TEST (MakerSite, HomeIsTheHttpsRootOfTheConfiguredHost)
{
    const auto host = MakerSite::getHost();
    ASSERT_TRUE (host.isNotEmpty());
    EXPECT_FALSE (host.containsAnyOf ("/:@ "));
    const auto home = MakerSite::getHomeUrl();
    EXPECT_EQ (home.toString (true), "https://" + host + "/");
    EXPECT_EQ (home.getDomain(), host);
}
