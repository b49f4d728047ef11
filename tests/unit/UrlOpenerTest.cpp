/*
 * Checks the one opener slot behind Platform::openUrlInBrowser: with a lambda, with the scoped
 * recorder, and with the default that runs xdg-open. The slot outlives a test, so each test that
 * changes it keeps what setUrlOpener returned and installs it again. For the default opener,
 * FakeXdgOpen puts its own script first on the PATH and reads back the arguments it got.
 */
#include "Shared/MakerSite.h"
#include "UrlRecorder.h"

#include <cstdlib>

#include <gtest/gtest.h>

TEST (UrlOpener, InstalledOpenerReceivesTheAddressAndItsAnswer)
{
    juce::StringArray seen;
    auto previous = Platform::setUrlOpener ([&seen] (const juce::URL& url)
                                            {
                                                seen.add (url.toString (true));
                                                return false;
                                            });
    // The lambda answers false, so a caller that always reported success would fail here.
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

namespace
{
    // A stand-in xdg-open first on the PATH that writes each argument it was given,
    // NUL-terminated, to a file beside itself.
    class FakeXdgOpen
    {
    public:
        FakeXdgOpen()
        {
            folder.createDirectory();
            const auto script = folder.getChildFile ("xdg-open");
            // The script writes args.tmp and then renames it to args, so a reader waiting for args
            // does not see half a record. The shell's printf repeats its format for each argument.
            // Without a byte order mark, #! stays at the very start.
            script.replaceWithText ("#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
                                    "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args\"\n",
                                    false, false, "\n");
            script.setExecutePermission (true);

            if (const char* path = std::getenv ("PATH"))
                savedPath = path;
            // The old PATH stays behind the folder, since the script still needs tools such as
            // dirname and mv.
            setenv ("PATH", (folder.getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
        }

        ~FakeXdgOpen()
        {
            setenv ("PATH", savedPath.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        // The arguments of the one run, once it has finished; empty when it never ran.
        juce::StringArray waitForArguments() const
        {
            // The script runs in its own process and may finish after the opener has returned; the
            // wait gives up after about 1000 x 10 ms = 10 s.
            const auto record = folder.getChildFile ("args");
            for (int i = 0; i < 1000 && ! record.existsAsFile(); ++i)
                juce::Thread::sleep (10);

            juce::MemoryBlock bytes;
            record.loadFileAsData (bytes);
            juce::StringArray arguments;
            const auto* text = static_cast<const char*> (bytes.getData());
            // A NUL ends each argument: for the bytes a, NUL, b, c, NUL the loop adds "a" at i =
            // 1, moves start to 2, and adds "bc" at i = 4.
            for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
                if (text[i] == '\0')
                {
                    arguments.add (juce::String::fromUTF8 (text + start, static_cast<int> (i - start)));
                    start = i + 1;
                }
            return arguments;
        }

        juce::File marker() const { return folder.getChildFile ("ran"); }

    private:
        // createTempFile only picks an unused name; the constructor makes the directory.
        juce::File folder { juce::File::createTempFile ("xdg") };
        juce::String savedPath;
    };
}

TEST (UrlOpener, DefaultOpenerHandsTheAddressToXdgOpenAsOneArgumentWithoutAShell)
{
    FakeXdgOpen xdgOpen;
    const auto previous = Platform::setUrlOpener ({});

    // Three shell forms would touch the marker: $(...), backticks, and a quote that ends a string
    // before "; touch". In a shell, ${IFS} would expand to whitespace.
    const juce::String hostile = "https://dorvane.example/dl/$(touch${IFS}" + xdgOpen.marker().getFullPathName()
                                 + ")`touch " + xdgOpen.marker().getFullPathName() + "`\"; touch " + xdgOpen.marker().getFullPathName()
                                 + " \"";
    EXPECT_TRUE (Platform::openUrlInBrowser (juce::URL (hostile)));

    EXPECT_EQ (xdgOpen.waitForArguments(), juce::StringArray (hostile));
    // Checked after the wait, because before the script has run a missing marker proves nothing.
    EXPECT_FALSE (xdgOpen.marker().exists());

    Platform::setUrlOpener (previous);
}

TEST (UrlOpener, DefaultOpenerReportsFailureWhenXdgOpenIsMissing)
{
    const auto previous = Platform::setUrlOpener ({});
    // Copied before setenv, which may make the pointer from getenv stale.
    const juce::String savedPath = std::getenv ("PATH");
    const auto empty = juce::File::createTempFile ("nopath");
    empty.createDirectory();
    setenv ("PATH", empty.getFullPathName().toRawUTF8(), 1);

    EXPECT_FALSE (Platform::openUrlInBrowser (juce::URL ("https://dorvane.example/")));

    setenv ("PATH", savedPath.toRawUTF8(), 1);
    empty.deleteRecursively();
    Platform::setUrlOpener (previous);
}
