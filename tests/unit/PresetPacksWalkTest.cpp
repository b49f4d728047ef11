/*
 * Builds small preset trees under a temporary data folder, often with Packs replaced by a symbolic
 * link, and checks what the walk, the scans and the store then report. A link to the data folder
 * or a folder above it must give an empty list, while one to an unrelated folder is followed. The
 * remaining tests compare the listings the store remembers with fresh scans, and try the short
 * scan that gives up on a large tree. In each test the temporary root comes first, since the
 * folders used afterwards are laid out for that test alone.
 */
#include "Presets/PresetFile.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetScanner.h"

#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

// A Packs folder is walked at any depth. One that is a link to "/", or to a
// folder above the data folder, would walk the whole machine: it is refused as
// a link leaving Packs is.
namespace
{
    // Writes the smallest preset these tests need, with missing parent folders made first. The id
    // and pack go into the XML unescaped, so they must not hold quotes, ampersands or angle
    // brackets. A failed assertion here ends this helper and marks the test as failed, but the
    // calling test runs on.
    void writePreset (const juce::File& file, const juce::String& id, const juce::String& pack)
    {
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("<PARAMETERS presetId=\"" + id + "\" presetPack=\"" + pack + "\"/>"));
    }

    // Keeps the order of the list, so comparing two results checks the order as well as the
    // members.
    juce::StringArray idsOf (const juce::Array<PresetInfo>& list)
    {
        juce::StringArray ids;
        for (const auto& info : list)
            ids.add (info.id);
        return ids;
    }

    void linkPacksTo (const juce::File& target)
    {
        const auto packs = getPacksFolder();
        ASSERT_TRUE (packs.getParentDirectory().createDirectory().wasOk());
        // symlink() fails when its path already exists, so an existing Packs folder has to go
        // before the link can take its name.
        packs.deleteRecursively();
        ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), packs.getFullPathName().toRawUTF8()), 0);
    }
}

// Each case puts presets at places a followed link would reach, so an empty result means the link
// was refused and not that there was nothing to find.
TEST (PresetPacksWalk, APacksLinkToTheDataFolderOrAboveItIsRefused)
{
    struct Case
    {
        const char* what;
        // A function and not a fixed text, because the paths depend on the data root, which each
        // turn of the loop makes anew after the table is built.
        std::function<juce::String (const juce::File& root)> linkText;
    };

    const Case cases[] = {
        { "the data folder", [] (const juce::File&) { return getDataFolder().getFullPathName(); } },
        { "the folder above it", [] (const juce::File&) { return getDataFolder().getParentDirectory().getFullPathName(); } },
        { "the roaming folder", [] (const juce::File& root) { return root.getFullPathName(); } },
        { "the roaming folder, by a relative link", [] (const juce::File&) { return juce::String ("../../.."); } },
        { "the data folder, by a link to a link", [] (const juce::File& root)
          {
              // Packs will name this link, which lies inside the root and is no parent of the data
              // folder itself. The refusal must therefore follow the chain to its end.
              const auto hop = root.getChildFile ("hop");
              ::symlink (getDataFolder().getFullPathName().toRawUTF8(), hop.getFullPathName().toRawUTF8());
              return hop.getFullPathName();
          } },
    };

    for (const auto& c : cases)
    {
        TemporaryDataRoot data;
        PresetManager manager;
        writePreset (data.root().getChildFile ("Stray/s.preset"), "id.root", "Stray");
        writePreset (getDataFolder().getChildFile ("Stray/d.preset"), "id.data", "Stray");
        // Packs itself is not created here: the link made next needs that name to be free.
        ASSERT_TRUE (getPresetsFolder().createDirectory().wasOk());
        ASSERT_EQ (::symlink (c.linkText (data.root()).toRawUTF8(), getPacksFolder().getFullPathName().toRawUTF8()), 0) << c.what;

        EXPECT_TRUE (findPresetFilesBelow (getPacksFolder()).isEmpty()) << c.what;
        EXPECT_TRUE (manager.scanPackPresets().isEmpty()) << c.what;

        PresetInfo entry;
        // Rules out one answer alone, so the check holds whichever other answer the lookup gives
        // for a refused folder.
        EXPECT_NE (manager.findKnownPreset (PresetSource::pack, "id.data", {}, 0, entry), PresetManager::Lookup::found) << c.what;
    }
}

TEST (PresetPacksWalk, APacksLinkToTheRootOfTheFileSystemIsRefusedAtOnce)
{
    TemporaryDataRoot data;
    PresetManager manager;
    linkPacksTo (juce::File ("/"));

    juce::Array<PresetInfo> list;
    // The time limit is the real check: a walk of the whole file system could also end with no
    // presets, but not this soon.
    EXPECT_LT (secondsToRun ([&] { list = manager.getAllPresets(); }), 1.0);
    EXPECT_EQ (list.size(), manager.getNumFactoryPresets());
}

// Links to folders elsewhere (a pack library on another disk) are still walked.
TEST (PresetPacksWalk, APacksLinkToAFolderElsewhereIsWalked)
{
    TemporaryDataRoot data;
    const juce::TemporaryFile elsewhere;
    // The temporary object supplies a path, and a folder is made there instead of a file. It is
    // deleted with its contents at the end of the test, as the object's own clean-up does not
    // remove a folder that still holds files.
    ASSERT_TRUE (elsewhere.getFile().createDirectory().wasOk());
    writePreset (elsewhere.getFile().getChildFile ("Library/l.preset"), "id.library", "Library");
    linkPacksTo (elsewhere.getFile());

    PresetManager manager;
    EXPECT_EQ (idsOf (manager.scanPackPresets()), juce::StringArray ("id.library"));
    elsewhere.getFile().deleteRecursively();
}

// The store's own writes and deletions keep the folders' last listings as a
// scan would give them, without walking the folders again.
TEST (PresetPacksWalk, ListingsFollowTheStoresOwnWritesAsAScanWould)
{
    TemporaryDataRoot data;
    PresetManager manager;
    // The names are picked for their order when case is ignored: "a" sorts before "m" and "Z"
    // after it, though by character code "Z" would come first. Pack "C" later falls between "B"
    // and "d".
    writePreset (getUserPresetsFolder().getChildFile ("m.preset"), "id.m", "User");
    writePreset (getPacksFolder().getChildFile ("B/b.preset"), "id.b", "B");
    writePreset (getPacksFolder().getChildFile ("d/d.preset"), "id.d", "d");
    // Fills both remembered listings, which the saves and deletions below then have to keep up to
    // date.
    manager.getAllPresets();

    juce::ValueTree state ("PARAMETERS");
    // One state tree serves all saves, with a new presetId set before each. The pack name "User"
    // picks the user folder, and other names go to a pack.
    const auto save = [&] (const juce::String& name, const juce::String& pack)
    {
        state.setProperty ("presetId", "id." + name, nullptr);
        return pack == "User" ? manager.saveUserPreset (name, state) : manager.savePresetToPack (name, pack, state);
    };

    const auto expectListingsAsScanned = [] (const char* after)
    {
        for (const bool packs : { false, true })
        {
            const auto folder = packs ? getPacksFolder() : getUserPresetsFolder();
            juce::Array<PresetInfo> known;
            // The remembered listing is copied out before the scan runs, so nothing the scan does
            // can alter the copy it is compared with.
            ASSERT_TRUE (findKnownPresetListing (folder, known)) << after;
            const auto scanned = packs ? scanPackPresetFolder (folder) : scanUserPresetFolder (folder);
            ASSERT_EQ (idsOf (known), idsOf (scanned)) << after;
            for (int i = 0; i < known.size(); ++i)
            {
                // The index is the place in the list, so a change in the middle renumbers what
                // follows: saving "a" before "m" moves "m" from 0 to 1.
                EXPECT_EQ (known[i].index, scanned[i].index) << after;
                EXPECT_EQ (known[i].file, scanned[i].file) << after;
                EXPECT_EQ (known[i].pack, scanned[i].pack) << after;
                EXPECT_EQ (known[i].name, scanned[i].name) << after;
            }
        }
    };

    ASSERT_TRUE (save ("a", "User"));
    expectListingsAsScanned ("a user save before the others");
    ASSERT_TRUE (save ("Z", "User"));
    expectListingsAsScanned ("a user save after the others");
    ASSERT_TRUE (save ("c", "C"));
    expectListingsAsScanned ("a save into a new pack between two");
    ASSERT_TRUE (save ("a2", "B"));
    expectListingsAsScanned ("a save into a pack that has one");
    // The id and name are those of the first save, so the entry must be replaced and not listed
    // twice.
    ASSERT_TRUE (save ("a", "User"));
    expectListingsAsScanned ("a save over a file");
    ASSERT_TRUE (manager.deletePresetFile (getPacksFolder().getChildFile ("B/b.preset")));
    expectListingsAsScanned ("a pack deletion");
    ASSERT_TRUE (manager.deletePresetFile (getUserPresetsFolder().getChildFile ("m.preset")));
    expectListingsAsScanned ("a user deletion");
}

// The look a state restore takes on the host's thread stays short: a Packs
// link to a large tree elsewhere (a folder of the system, say) is left to the
// full scan, whatever few presets the tree holds.
TEST (PresetPacksWalk, TheRestoresShortLookGivesUpOnATreeOfManyFolders)
{
    TemporaryDataRoot data;
    const juce::TemporaryFile elsewhere;
    const auto tree = elsewhere.getFile();
    writePreset (tree.getChildFile ("Jazz/Swing.preset"), "pack.jazz.swing", "Jazz");
    linkPacksTo (tree);

    juce::Array<PresetInfo> entries;
    // Succeeds while the tree is small, which shows that the later refusal comes from the added
    // folders and not from the link.
    ASSERT_TRUE (scanSmallPresetFolder (getPacksFolder(), true, 64, entries));
    EXPECT_EQ (idsOf (entries), juce::StringArray ("pack.jazz.swing"));

    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE (tree.getChildFile ("System/Folder " + juce::String (i)).createDirectory().wasOk());

    // The array still holds the entry of the first look, so the check after this one shows that
    // giving up also empties it.
    EXPECT_FALSE (scanSmallPresetFolder (getPacksFolder(), true, 64, entries)) << "300 folders, one preset";
    EXPECT_TRUE (entries.isEmpty());
    EXPECT_EQ (idsOf (scanPackPresetFolder (getPacksFolder())), juce::StringArray ("pack.jazz.swing")) << "the full scan still walks it";
    tree.deleteRecursively();
}
