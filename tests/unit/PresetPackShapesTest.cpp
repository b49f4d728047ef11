#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetScanner.h"

#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <future>
#include <unistd.h>

// Pack folders shaped to make a folder walk run for ever, leave the Packs
// folder or exhaust the stack: each is scanned in bounded time, and what can
// be listed still is.
namespace
{
    void writePreset (const juce::File& file, const juce::String& id, const juce::String& pack)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<PARAMETERS presetId=\"" + id + "\" presetPack=\"" + pack + "\"/>");
    }

    void link (const juce::File& at, const juce::String& target)
    {
        ASSERT_EQ (::symlink (target.toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << at.getFullPathName();
    }

    juce::StringArray idsOf (const juce::Array<PresetInfo>& list)
    {
        juce::StringArray ids;
        for (const auto& info : list)
            ids.add (info.id);
        return ids;
    }

    // The scan on a thread of its own: a walk that never ends fails the test
    // (and ends the process) instead of hanging the run.
    juce::Array<PresetInfo> scanWithinLimit (const juce::File& packs)
    {
        auto scan = std::async (std::launch::async, [packs] { return scanPackPresetFolder (packs); });
        if (scan.wait_for (std::chrono::duration<double> (hostileInputSeconds * 10)) != std::future_status::ready)
        {
            ADD_FAILURE() << "the pack scan did not end";
            std::_Exit (1);
        }
        return scan.get();
    }
}

TEST (PresetPackShapes, LinkChainsBackToTheirOwnFolderAreWalkedOnce)
{
    TemporaryDataRoot data;
    const auto packs = getPacksFolder();
    writePreset (packs.getChildFile ("Trance/a.preset"), "id.a", "Trance");

    // l -> m -> . in the pack folder and in the Packs folder itself.
    link (packs.getChildFile ("Trance/l"), "m");
    link (packs.getChildFile ("Trance/m"), ".");
    link (packs.getChildFile ("l"), "m");
    link (packs.getChildFile ("m"), ".");

    const auto list = scanWithinLimit (packs);
    EXPECT_EQ (idsOf (list), juce::StringArray ("id.a"));
}

TEST (PresetPackShapes, LinksLeadingOutOfThePacksFolderAreNotFollowed)
{
    TemporaryDataRoot data;
    const auto packs = getPacksFolder();
    writePreset (packs.getChildFile ("Trance/a.preset"), "id.a", "Trance");

    // A pack that would be accepted if the walk followed the link.
    const auto outside = data.root().getChildFile ("Elsewhere");
    writePreset (outside.getChildFile ("b.preset"), "id.out", "Away");
    link (packs.getChildFile ("Away"), outside.getFullPathName());
    link (packs.getChildFile ("Root"), "/");
    link (packs.getChildFile ("Up"), "..");
    link (packs.getChildFile ("Dangling"), "no-such-folder");

    double seconds = 0.0;
    juce::Array<PresetInfo> list;
    seconds = secondsToRun ([&] { list = scanWithinLimit (packs); });
    EXPECT_EQ (idsOf (list), juce::StringArray ("id.a"));
    EXPECT_LT (seconds, hostileInputSeconds);
}

TEST (PresetPackShapes, LinksInsideThePacksFolderNeverWalkAFolderTwice)
{
    TemporaryDataRoot data;
    const auto packs = getPacksFolder();
    writePreset (packs.getChildFile ("Trance/a.preset"), "id.a", "Trance");
    writePreset (packs.getChildFile ("Store/b.preset"), "id.b", "Also");

    // Real folders are walked first, under their own paths; a link to one of
    // them, or to the Packs folder, leads nowhere new.
    link (packs.getChildFile ("Also"), "Store");
    link (packs.getChildFile ("Trance/Again"), "..");

    EXPECT_EQ (idsOf (scanWithinLimit (packs)), juce::StringArray ("id.a"));

    // When the Packs folder itself is a link, everything below it still counts as inside.
    const auto real = data.root().getChildFile ("RealPacks");
    ASSERT_TRUE (packs.moveFileTo (real));
    link (packs, real.getFullPathName());
    link (real.getChildFile ("Twice"), real.getChildFile ("Trance").getFullPathName());

    const auto list = scanWithinLimit (packs);
    EXPECT_EQ (idsOf (list), juce::StringArray ("id.a"));
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0].file, packs.getChildFile ("Trance/a.preset").getFullPathName());
}

TEST (PresetPackShapes, AFolderTreeAtThePathLengthLimitIsWalked)
{
    TemporaryDataRoot data;
    const auto packs = getPacksFolder();
    writePreset (packs.getChildFile ("Trance/a.preset"), "id.a", "Trance");

    // Folders "d/d/d/..." 2,000 deep, or as deep as paths may be.
    auto folder = packs.getChildFile ("Deep");
    int depth = 0;
    for (; depth < 2000 && folder.getFullPathName().length() < PATH_MAX - 40; ++depth)
    {
        ASSERT_TRUE (folder.createDirectory().wasOk()) << depth;
        folder = folder.getChildFile ("d");
    }
    ASSERT_GE (depth, 1500);
    const auto bottom = folder.getParentDirectory();
    writePreset (bottom.getChildFile ("z.preset"), "id.deep",
                 bottom.getRelativePathFrom (packs));

    double seconds = 0.0;
    juce::Array<PresetInfo> list;
    seconds = secondsToRun ([&] { list = scanWithinLimit (packs); });
    EXPECT_EQ (idsOf (list), juce::StringArray ("id.deep", "id.a"));
    EXPECT_LT (seconds, hostileInputSeconds);

    // Removing the tree must not recurse either.
    ASSERT_EQ (std::system (("rm -rf '" + packs.getChildFile ("Deep").getFullPathName() + "'").toRawUTF8()), 0);
}

TEST (PresetPackShapes, TenThousandFilesAreScannedInBoundedTime)
{
    TemporaryDataRoot data;
    const auto pack = getPacksFolder().getChildFile ("Big");
    ASSERT_TRUE (pack.createDirectory().wasOk());

    constexpr int count = 10000;
    for (int i = 0; i < count; ++i)
        writePreset (pack.getChildFile ("p" + juce::String (i).paddedLeft ('0', 5) + ".preset"), "id." + juce::String (i), "Big");

    juce::Array<PresetInfo> list;
    const auto first = secondsToRun ([&] { list = scanWithinLimit (getPacksFolder()); });
    ASSERT_EQ (list.size(), count);
    EXPECT_EQ (list[count - 1].id, "id." + juce::String (count - 1));
    EXPECT_LT (first, hostileInputSeconds * 5);

    // Unchanged files are not read again.
    const auto again = secondsToRun ([&] { list = scanWithinLimit (getPacksFolder()); });
    EXPECT_EQ (list.size(), count);
    EXPECT_LT (again, hostileInputSeconds);
}
