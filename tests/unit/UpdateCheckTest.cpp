#include "Network/NetworkRequestRegistry.h"
#include "Network/ResponseBody.h"
#include "Network/UpdateCheck.h"
#include "Network/UpdateChecker.h"

#include "GuiTestSupport.h"
#include "LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    using Reply = LoopbackHttpServer::Reply;

    const juce::String maker = "dorvane.example";
    const juce::String newerManifest = R"({"latestVersion": "1.0.61", "artifacts": {"linux": "/files/setup.exe"}})";

    Reply manifestReply (const juce::String& json = newerManifest)
    {
        auto reply = Reply::text (200, json);
        reply.headers = "Content-Type: application/json\r\n";
        return reply;
    }

    Reply bodyOfSize (size_t bytes)
    {
        Reply reply;
        reply.body.setSize (bytes);
        reply.body.fillWith ('[');
        return reply;
    }

    UpdateSource sourceFor (const LoopbackHttpServer& server, const juce::String& path = "/manifest.json")
    {
        return { server.getUrl (path), maker, updatePlatformKey };
    }

    double now() { return juce::Time::getMillisecondCounterHiRes(); }

    struct UpdateCheck : public ::testing::Test
    {
        void SetUp() override { cancelAllNetworkRequests(); }

        void TearDown() override
        {
            pool.reset();
            EXPECT_TRUE (NetworkJobPool::waitForRetiredPools (10000));
        }

        // Starts a check and records its result when it arrives on the message thread.
        void start (const UpdateSource& source, const juce::String& currentVersion = "1.0.60 Beta")
        {
            runUpdateCheckJob (*pool, source, currentVersion, [this] (const UpdateCheckResult& r)
            {
                EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
                result = r;
                resultTime = now();
            });
        }

        bool waitForResult (int timeoutMs = 10000)
        {
            return GuiTest::pumpUntil ([this] { return result.has_value(); }, timeoutMs);
        }

        const juce::ScopedJuceInitialiser_GUI messageLoop;
        std::unique_ptr<NetworkJobPool> pool = std::make_unique<NetworkJobPool>();
        std::optional<UpdateCheckResult> result;
        double resultTime = 0;
    };
}

TEST_F (UpdateCheck, FetchAgainstLoopbackServer)
{
    struct Case
    {
        const char* name;
        Reply reply;
        bool ok;
        const char* version;
        const char* link;
    };

    const Case cases[] = {
        { "newer manifest", manifestReply(), true, "1.0.61", "https://dorvane.example/files/setup.exe" },
        { "404 with a manifest body", [] { auto r = manifestReply(); r.status = 404; return r; }(), false, "", "" },
        { "500", Reply::text (500, "oops"), false, "", "" },
        { "plain text", Reply::text (200, "Hello, world"), false, "", "" },
        { "empty body", Reply::text (200, ""), false, "", "" },
        { "3 MiB body", bodyOfSize (3 * 1024 * 1024), false, "", "" },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ([&] (const juce::String&) { return c.reply; });
        const auto info = fetchUpdateManifest (sourceFor (server));

        EXPECT_EQ (info.ok, c.ok) << c.name;
        EXPECT_EQ (info.latestVersion, juce::String (c.version)) << c.name;
        EXPECT_EQ (info.downloadUrl, juce::String (c.link)) << c.name;
        EXPECT_EQ (server.getNumRequests(), 1) << c.name;
    }
}

TEST_F (UpdateCheck, FollowsUpToFiveRedirects)
{
    for (const int hops : { 1, 5, 6 })
    {
        LoopbackHttpServer server ([] (const juce::String& path)
        {
            const auto hop = path.fromFirstOccurrenceOf ("/hop/", false, false).getIntValue();
            return hop > 0 ? Reply::redirect ("/hop/" + juce::String (hop - 1)) : manifestReply();
        });

        const auto info = fetchUpdateManifest (sourceFor (server, "/hop/" + juce::String (hops)));
        EXPECT_EQ (info.ok, hops <= 5) << hops;
        EXPECT_EQ (server.getNumRequests(), juce::jmin (hops, 5) + 1) << hops;
    }
}

TEST_F (UpdateCheck, LargeBodyIsReadUpToAboutOneMebibyte)
{
    LoopbackHttpServer server ([] (const juce::String&) { return bodyOfSize (3 * 1024 * 1024); });

    auto stream = server.getUrl ("/big").createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress));
    ASSERT_NE (stream, nullptr);

    const auto size = (juce::int64) readResponseBody (*stream, nullptr).getNumBytesAsUTF8();
    EXPECT_GE (size, 1'048'576);
    EXPECT_LT (size, 1'056'768);
}

TEST_F (UpdateCheck, NewerVersionArrivesOnTheMessageThread)
{
    LoopbackHttpServer server ([] (const juce::String&) { return manifestReply(); });
    start (sourceFor (server));

    ASSERT_TRUE (waitForResult());
    EXPECT_TRUE (result->manifest.ok);
    EXPECT_TRUE (result->available);
    EXPECT_EQ (result->link, "https://dorvane.example/files/setup.exe");
}

TEST_F (UpdateCheck, VersionComparedWithTheRunningOne)
{
    struct Case
    {
        const char* manifest;
        const char* current;
        bool available;
        const char* link;
    };

    const Case cases[] = {
        { R"({"latestVersion": "1.0.60", "artifacts": {"linux": "/a"}})", "1.0.60 Beta", false, "" },
        { R"({"latestVersion": "1.0.59", "artifacts": {"linux": "/a"}})", "1.0.60 Beta", false, "" },
        { R"({"latestVersion": 2, "artifacts": {"linux": "/a"}})", "1.0.60 Beta", true, "https://dorvane.example/a" },
        { R"({"latestVersion": "1.0.61", "artifacts": {"mac": "/a"}})", "1.0.60 Beta", true, "" },
    };

    for (const auto& c : cases)
    {
        LoopbackHttpServer server ([&] (const juce::String&) { return manifestReply (c.manifest); });
        result.reset();
        start (sourceFor (server), c.current);

        ASSERT_TRUE (waitForResult()) << c.manifest;
        EXPECT_TRUE (result->manifest.ok) << c.manifest;
        EXPECT_EQ (result->available, c.available) << c.manifest;
        EXPECT_EQ (result->link, juce::String (c.link)) << c.manifest;
    }
}

TEST_F (UpdateCheck, CancelWhileOpeningReadsNothingOnceTheConnectionOpens)
{
    // The server answers with a newer manifest, but only after the request
    // has been cancelled: the opening runs on, then nothing is read.
    LoopbackHttpServer server ([] (const juce::String&)
    {
        auto reply = manifestReply();
        reply.delayMs = 1000;
        return reply;
    });

    start (sourceFor (server));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return server.getNumRequests() == 1; }));
    cancelAllNetworkRequests();

    ASSERT_TRUE (waitForResult());
    EXPECT_EQ (server.getNumRepliesEnded(), 1);
    EXPECT_FALSE (result->manifest.ok);
    EXPECT_FALSE (result->available);
}

TEST_F (UpdateCheck, SilentServerEndsAsFailedCheckAfterTheTimeOut)
{
    LoopbackHttpServer server ([] (const juce::String&)
    {
        Reply reply;
        reply.silent = true;
        return reply;
    });

    const auto begin = now();
    start (sourceFor (server));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return server.getNumRequests() == 1; }));
    cancelAllNetworkRequests();

    ASSERT_TRUE (waitForResult (15000));
    EXPECT_FALSE (result->manifest.ok);
    EXPECT_GE (resultTime - begin, 2000.0); // curl's own abort, not the cancel
}

TEST_F (UpdateCheck, CancelDuringAStalledBodyReturnsPromptly)
{
    // Headers and some bytes arrive, then a trickle that keeps the transfer
    // alive but would take half an hour to reach the limit.
    LoopbackHttpServer server ([] (const juce::String&)
    {
        auto reply = manifestReply (R"({"latestVersion": "1.0.61", "padding": ")");
        reply.trickleBytesPerTick = 64;
        return reply;
    });

    start (sourceFor (server));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return server.getNumRequests() == 1; }));
    GuiTest::pumpFor (500);
    EXPECT_FALSE (result.has_value());

    const auto cancelTime = now();
    cancelAllNetworkRequests();

    ASSERT_TRUE (waitForResult());
    EXPECT_FALSE (result->manifest.ok);
    EXPECT_LT (resultTime - cancelTime, 2000.0);
}

TEST_F (UpdateCheck, ClosingDuringAHungCheckReturnsWithinOneSecond)
{
    // The server accepts and never answers: the job is stuck in opening the
    // connection, which nothing can interrupt.
    auto server = std::make_unique<LoopbackHttpServer> ([] (const juce::String&)
    {
        Reply reply;
        reply.silent = true;
        return reply;
    });

    auto alive = std::make_shared<bool> (true);
    bool delivered = false;
    runUpdateCheckJob (*pool, sourceFor (*server), "1.0.60 Beta", [&delivered, weak = std::weak_ptr<bool> (alive)] (const auto&)
    {
        if (weak.lock() != nullptr)
            delivered = true;
    });
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return server->getNumRequests() == 1; }));

    // What the editor's teardown does with its network jobs.
    const auto begin = now();
    cancelAllNetworkRequests();
    pool->close (NetworkJobPool::closeWaitMs);
    pool.reset();
    alive.reset();
    EXPECT_LT (now() - begin, 1000.0);

    // The stuck job ends when the server goes; its result finds nobody.
    server.reset();
    EXPECT_TRUE (NetworkJobPool::waitForRetiredPools (10000));
    GuiTest::pumpFor (50);
    EXPECT_FALSE (delivered);
}

TEST_F (UpdateCheck, CheckerChecksOnceAndKeepsWhatItFound)
{
    LoopbackHttpServer server ([] (const juce::String&) { return manifestReply(); });
    UpdateChecker checker (sourceFor (server));
    int finished = 0;
    checker.onFinished = [&] { ++finished; };

    checker.start (*pool, "   ");
    EXPECT_FALSE (checker.isRunning());

    checker.start (*pool, " 1.0.60 Beta ");
    checker.start (*pool, "1.0.60 Beta");
    EXPECT_TRUE (checker.isRunning());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return finished == 1; }));

    EXPECT_FALSE (checker.isRunning());
    EXPECT_TRUE (checker.isDone());
    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getDownloadUrl(), "https://dorvane.example/files/setup.exe");
    EXPECT_EQ (server.getNumRequests(), 1);

    // Done: no second check. A failed result leaves what was found.
    checker.start (*pool, "1.0.60 Beta");
    EXPECT_FALSE (checker.isRunning());
    checker.apply ({});
    EXPECT_FALSE (checker.isDone());
    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getDownloadUrl(), "https://dorvane.example/files/setup.exe");
    EXPECT_EQ (finished, 2);
}

TEST_F (UpdateCheck, ResultForACheckerThatHasGoneIsDropped)
{
    LoopbackHttpServer server ([] (const juce::String&) { return manifestReply(); });
    auto checker = std::make_unique<UpdateChecker> (sourceFor (server));
    bool finished = false;
    checker->onFinished = [&] { finished = true; };

    checker->start (*pool, "1.0.60 Beta");
    pool->close (5000); // the job has posted its result by now
    checker.reset();

    GuiTest::pumpFor (100);
    EXPECT_FALSE (finished);
}
