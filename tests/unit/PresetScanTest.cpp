/*
 * Writes preset files into temporary user and pack folders and checks which ones the scans list,
 * in what order and with which facts. The scans feed a store that puts factory presets first, then
 * packs, then user presets, and keeps that list until it is invalidated. Other tests cover the
 * watch that notices changed files, listings shared between stores, and input made to stall or
 * slow a scan. The last tests check the ordering, lookup and value rules of single entries, mostly
 * without files.
 */
#include "Presets/PresetFolderWatch.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetScanner.h"
#include "Presets/SafeXml.h"

#include "HostileXml.h"
#include "NamedPipe.h"
#include "Stopwatch.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // The extra attributes go into the tag as they are, so they must be complete name="value"
    // pairs. Results are not checked here: a file that could not be written shows up later as an
    // id missing from a list.
    void writePreset (const juce::File& file, const juce::String& id, const juce::String& pack,
                      const juce::String& extraAttributes = {})
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<PARAMETERS presetId=\"" + id + "\" presetPack=\"" + pack + "\" " + extraAttributes + "/>");
    }

    juce::StringArray idsOf (const juce::Array<PresetInfo>& list)
    {
        juce::StringArray ids;
        for (const auto& info : list)
            ids.add (info.id);
        return ids;
    }
}

// Of the nine files three are listed. The others fail one rule each: no XML, an empty id, a pack
// other than User, no presetPack at all, a subfolder, and another extension. An empty presetPack,
// as in C.preset, is accepted, but a missing one, as in g.preset, is not.
TEST (PresetScan, UserFolderInPathOrderSkippingBrokenFiles)
{
    TemporaryDataRoot data;
    const auto user = getUserPresetsFolder();

    user.getChildFile ("a.preset").replaceWithText ("not xml");
    writePreset (user.getChildFile ("b.preset"), "id.b", "User", "presetName=\"Bee\" presetType=\"Gate\" presetDescription=\"d\"");
    writePreset (user.getChildFile ("C.preset"), "id.c", "");
    writePreset (user.getChildFile ("My.Preset.preset"), "id.d", "User");
    writePreset (user.getChildFile ("e.preset"), "", "User");
    writePreset (user.getChildFile ("f.preset"), "id.f", "Trance");
    user.getChildFile ("g.preset").replaceWithText ("<PARAMETERS presetId=\"id.g\"/>");
    writePreset (user.getChildFile ("Sub/h.preset"), "id.h", "User");
    writePreset (user.getChildFile ("i.txt"), "id.i", "User");

    const auto list = scanUserPresetFolder (user);
    // Path order ignores case: by character code the capitals of "C" and "My.Preset" would come
    // before "b".
    EXPECT_EQ (idsOf (list), juce::StringArray ("id.b", "id.c", "id.d"));

    ASSERT_EQ (list.size(), 3);
    EXPECT_EQ (list[0].name, "Bee");
    EXPECT_EQ (list[0].type, "Gate");
    EXPECT_EQ (list[0].description, "d");
    // Indexes count the listed presets, not the files: b.preset is the second file of the folder
    // but has index 0.
    EXPECT_EQ (list[0].index, 0);
    EXPECT_EQ (list[1].index, 1);
    // Without a presetName the file name serves, less its last extension, so "My.Preset.preset"
    // becomes "My.Preset".
    EXPECT_EQ (list[1].name, "C");
    EXPECT_EQ (list[2].name, "My.Preset");
    EXPECT_EQ (list[2].pack, "User");
    EXPECT_EQ (list[2].source, PresetSource::user);
}

// A pipe named like a preset, in the user folder or a pack, is skipped without
// waiting for a writer, and the loaders refuse it the same way.
TEST (PresetScan, PipesNamedLikePresetsAreSkippedWithoutWaiting)
{
    TemporaryDataRoot data;
    PresetManager manager;
    const auto user = getUserPresetsFolder();
    const auto pack = getPacksFolder().getChildFile ("Trance");
    writePreset (user.getChildFile ("a.preset"), "id.a", "User");
    writePreset (pack.getChildFile ("b.preset"), "id.b", "Trance");
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a scan that simply opened the file would hang.
    const NamedPipe userPipe (user.getChildFile ("x.preset"));
    const NamedPipe packPipe (pack.getChildFile ("y.preset"));
    ASSERT_TRUE (userPipe.wasCreated() && packPipe.wasCreated());

    juce::Array<PresetInfo> users, packs;
    EXPECT_TRUE (userPipe.returnsPromptly ([&] { users = manager.scanUserPresets(); }));
    EXPECT_TRUE (packPipe.returnsPromptly ([&] { packs = manager.scanPackPresets(); }));
    EXPECT_EQ (idsOf (users), juce::StringArray ("id.a"));
    EXPECT_EQ (idsOf (packs), juce::StringArray ("id.b"));

    juce::ValueTree tree;
    // Starts as true, so the false checked after the first call has to come from that call.
    bool read = true;
    EXPECT_TRUE (userPipe.returnsPromptly ([&] { read = manager.readUserPresetFile (userPipe.getFile(), tree); }));
    EXPECT_FALSE (read);
    EXPECT_TRUE (packPipe.returnsPromptly ([&] { read = manager.readPackPresetFile (packPipe.getFile(), tree); }));
    EXPECT_FALSE (read);
}

// Preset files built to be slow, each within the size limit, are listed or
// skipped quickly, and reading one is quick too.
TEST (PresetScan, HostileFilesAreScannedAndReadQuickly)
{
    TemporaryDataRoot data;
    PresetManager manager;
    const auto user = getUserPresetsFolder();
    const auto pack = getPacksFolder().getChildFile ("Trance");
    ASSERT_TRUE (user.createDirectory() && pack.createDirectory());

    const std::pair<const char*, std::string> cases[] = {
        { "30,000 root attributes", HostileXml::rootWithAttributes ("user.wide", 30000) },
        { "root attributes filling the file", HostileXml::rootWithAttributes ("user.full", 270000) },
        { "at the caps", HostileXml::documentAtTheCaps ("user.caps") },
    };

    for (const auto& [what, text] : cases)
    {
        // A larger file could be turned away for its size alone, and the timings below would then
        // say nothing about parsing.
        ASSERT_LE (text.size(), (size_t) SafeXml::maxDocumentBytes) << what;
        const auto file = user.getChildFile (juce::String (what) + ".preset");
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        // A pack preset has to name the folder it lies in, so the copy for the pack names Trance
        // instead of User.
        auto packText = juce::String (text).replace ("presetPack=\"User\"", "presetPack=\"Trance\"");
        ASSERT_TRUE (pack.getChildFile (file.getFileName()).replaceWithText (packText));

        juce::ValueTree tree;
        // What the read returns does not matter here: refusing the file and loading it are both
        // fine if they are quick.
        EXPECT_LT (secondsToRun ([&, &file = file] { manager.readUserPresetFile (file, tree); }), hostileInputSeconds) << what;
    }

    EXPECT_LT (secondsToRun ([&] { manager.scanUserPresets(); }), hostileInputSeconds);
    EXPECT_LT (secondsToRun ([&] { manager.scanPackPresets(); }), hostileInputSeconds);
    // The two files with too many attributes are skipped, while the one exactly at the caps is
    // listed, so the caps themselves are still allowed.
    EXPECT_EQ (idsOf (manager.scanUserPresets()), juce::StringArray ("user.caps"));
}

// A preset is listed when its presetPack matches its folder path below Packs. Case is ignored and
// a backslash counts as a separator, so "trance" fits Trance and "A\B" fits A/B, but "A" does not
// fit A/B. Loose files directly in Packs are skipped. The test needs a file system that tells User
// and user apart.
TEST (PresetScan, PackFoldersAtAnyDepth)
{
    TemporaryDataRoot data;
    const auto packs = getPacksFolder();

    writePreset (packs.getChildFile ("loose.preset"), "id.loose", "Trance");
    writePreset (packs.getChildFile ("Trance/a.preset"), "id.trance", "trance");
    writePreset (packs.getChildFile ("A/B/b.preset"), "id.ab", "A\\B");
    writePreset (packs.getChildFile ("A/B/c.preset"), "id.wrong", "A");
    // A pack folder named exactly "User" is skipped, as that name stands for the user's own
    // presets. The lower-case folder of the next line is an ordinary pack.
    writePreset (packs.getChildFile ("User/d.preset"), "id.user", "User");
    writePreset (packs.getChildFile ("user/e.preset"), "id.lower", "user");
    packs.getChildFile ("Trance/broken.preset").replaceWithText ("<PARAMETERS");

    // A link back up the tree must not make the scan loop.
    ASSERT_EQ (symlink (packs.getFullPathName().toRawUTF8(), packs.getChildFile ("A/loop").getFullPathName().toRawUTF8()), 0);

    const auto list = scanPackPresetFolder (packs);
    EXPECT_EQ (idsOf (list), juce::StringArray ("id.ab", "id.trance", "id.lower"));

    ASSERT_EQ (list.size(), 3);
    // The pack is reported as the folder spells it, with forward slashes, and not as the file's
    // attribute does.
    EXPECT_EQ (list[0].pack, "A/B");
    EXPECT_EQ (list[1].pack, "Trance");
    EXPECT_EQ (list[2].pack, "user");
    EXPECT_EQ (list[2].index, 2);
    EXPECT_EQ (list[2].source, PresetSource::pack);
}

TEST (PresetScan, AllPresetsFactoryThenPacksThenUser)
{
    TemporaryDataRoot data;
    PresetManager manager;

    writePreset (getUserPresetsFolder().getChildFile ("u.preset"), "id.user", "User");
    writePreset (getPacksFolder().getChildFile ("Z/z.preset"), "id.z", "Z");
    writePreset (getPacksFolder().getChildFile ("B/b.preset"), "id.b", "B");

    const auto list = manager.getAllPresets();
    const int numFactory = manager.getNumFactoryPresets();
    ASSERT_EQ (list.size(), numFactory + 3);

    for (int i = 0; i < numFactory; ++i)
    {
        EXPECT_EQ (list[i].source, PresetSource::factory);
        EXPECT_TRUE (list[i].file.isEmpty());
        // Factory entries are sorted for display, so an entry's place in the list need not be its
        // index. The index is what the factory lookups take.
        EXPECT_EQ (manager.getFactoryPresetName (list[i].index), list[i].name);
        if (i > 0)
        {
            // Asks that no entry belongs before the one ahead of it. Put this way round, the check
            // also accepts two entries that rank equal.
            EXPECT_FALSE (comparePresetInfoByDisplayOrder (list[i], list[i - 1]));
        }
    }

    // Z was written before B, so the order comes from the paths and not from when the files were
    // made.
    EXPECT_EQ (list[numFactory].id, "id.b");
    EXPECT_EQ (list[numFactory + 1].id, "id.z");
    EXPECT_EQ (list[numFactory + 2].id, "id.user");

    // Cached: a new file shows only after a save or delete through the store.
    writePreset (getUserPresetsFolder().getChildFile ("v.preset"), "id.v", "User");
    EXPECT_EQ (manager.getAllPresets().size(), list.size());
    // Drops the kept list, so the next call scans again and finds the file written behind the
    // store's back.
    manager.invalidatePresetList();
    EXPECT_EQ (manager.getAllPresets().size(), list.size() + 1);
}

// File times in whole seconds would miss this: the same file, rewritten in
// place at the same size twice within one second.
TEST (PresetScan, ARewriteAtTheSameSizeWithinOneSecondIsSeen)
{
    TemporaryDataRoot data;
    PresetManager manager;
    PresetFolderWatch watch;
    ASSERT_TRUE (getUserPresetsFolder().createDirectory().wasOk());
    const auto file = getUserPresetsFolder().getChildFile ("a.preset");

    const auto rewrite = [&file] (const char* description, long nanoseconds)
    {
        // The stream is a temporary that closes at the end of this statement. The content is thus
        // on file before the times are set, where a later flush would overwrite them.
        std::ofstream (file.getFullPathName().toStdString(), std::ios::trunc)
            << "<PARAMETERS presetId=\"id.a\" presetPack=\"User\" presetDescription=\"" << description << "\"/>";
        // The first entry is the access time and the second the modification time. Both calls use
        // the same whole second and differ in the nanoseconds alone.
        const timespec times[2] = { { 1700000000, nanoseconds }, { 1700000000, nanoseconds } };
        return ::utimensat (AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) == 0;
    };

    ASSERT_TRUE (rewrite ("one", 100000000));
    // A new watch has nothing to compare with, so its first answer is that something changed.
    // Asking also records the present state for the next question.
    EXPECT_TRUE (watch.hasChanged());
    EXPECT_EQ (manager.getAllPresets().getLast().description, "one");
    EXPECT_FALSE (watch.hasChanged());

    // "one" and "two" have the same length, so the file size gives no hint of the change.
    ASSERT_TRUE (rewrite ("two", 600000000));
    EXPECT_TRUE (watch.hasChanged());
    // The watch only reports: the store keeps its old list until told to drop it. The scan that
    // follows must then notice the new file time and not reuse what it knew of the file.
    manager.invalidatePresetList();
    EXPECT_EQ (manager.getAllPresets().getLast().description, "two");
}

// The browser asks the watch at every poll, before its loader scans: with
// tens of thousands of files its listing must take a moment, not seconds.
TEST (PresetScan, AWatchOverThirtyThousandFilesAnswersQuicklyAndSeesOneChange)
{
    TemporaryDataRoot data;
    ensurePresetFolders();
    const auto pack = getPacksFolder().getChildFile ("Drums");
    ASSERT_TRUE (pack.createDirectory().wasOk());
    for (int i = 0; i < 15000; ++i)
    {
        // The files are created empty, as the watch is to be timed on listing them and not on
        // reading them.
        std::ofstream (getUserPresetsFolder().getChildFile ("User Preset " + juce::String (i) + ".preset").getFullPathName().toStdString());
        std::ofstream (pack.getChildFile ("Pack Preset " + juce::String (i) + ".preset").getFullPathName().toStdString());
    }

    PresetFolderWatch watch;
    auto changed = false;
    // A seventh of a second; appended to a juce::String, the listing took 48 s.
    EXPECT_LT (secondsToRun ([&] { changed = watch.hasChanged(); }), hostileInputSeconds);
    EXPECT_TRUE (changed);
    EXPECT_FALSE (watch.hasChanged());

    // Reopening the file truncates it and writes 13 bytes, which is one change among 30,000 files.
    // The watch must report it once and then be quiet again.
    std::ofstream (pack.getChildFile ("Pack Preset 14999.preset").getFullPathName().toStdString()) << "<PARAMETERS/>";
    EXPECT_TRUE (watch.hasChanged());
    EXPECT_FALSE (watch.hasChanged());
}

// What one store's scan learned is known to every other store in the
// process, without a walk of its own.
TEST (PresetScan, ListingsAreSharedByEveryStoreOfTheProcess)
{
    TemporaryDataRoot data;
    writePreset (getUserPresetsFolder().getChildFile ("u.preset"), "id.user", "User");
    writePreset (getPacksFolder().getChildFile ("B/b.preset"), "id.b", "B");

    juce::Array<PresetInfo> known;
    PresetManager first, second;
    // Before any scan the answer is false, yet the array is still filled with the factory presets,
    // which need no folder.
    EXPECT_FALSE (second.getKnownPresets (known));
    EXPECT_EQ (known.size(), second.getNumFactoryPresets());

    // This scan is made by the first store, and the second one then knows the result without
    // scanning itself.
    const auto list = first.getAllPresets();
    EXPECT_TRUE (second.getKnownPresets (known));
    EXPECT_EQ (idsOf (known), idsOf (list));

    PresetInfo entry;
    EXPECT_EQ (second.findKnownPreset (PresetSource::pack, "id.b", {}, -1, entry), PresetManager::Lookup::found);
    EXPECT_EQ (entry.pack, "B");
    // The id exists, but in a pack: a lookup matches the source along with the id.
    EXPECT_EQ (second.findKnownPreset (PresetSource::user, "id.b", {}, -1, entry), PresetManager::Lookup::missing);
}

// Entries with a display order come first, by number. An order of -1 means none and sorts behind
// them, and entries without one go by name, ignoring case.
TEST (PresetScan, DisplayOrderComparison)
{
    const auto entry = [] (const char* name, int order)
    {
        PresetInfo info;
        info.name = name;
        info.displayOrder = order;
        return info;
    };

    EXPECT_TRUE (comparePresetInfoByDisplayOrder (entry ("x", 3), entry ("a", 10)));
    EXPECT_TRUE (comparePresetInfoByDisplayOrder (entry ("x", 10), entry ("a", -1)));
    EXPECT_TRUE (comparePresetInfoByDisplayOrder (entry ("alpha", -1), entry ("Beta", -1)));
    EXPECT_FALSE (comparePresetInfoByDisplayOrder (entry ("Beta", -1), entry ("alpha", -1)));
    // Equal entries must compare as false both ways, as std::sort needs a strict ordering.
    EXPECT_FALSE (comparePresetInfoByDisplayOrder (entry ("a", 1), entry ("a", 1)));
}

TEST (PresetStore, IdentityAndFactoryLookups)
{
    TemporaryDataRoot data;
    PresetManager manager;

    // A new store has no current preset, shown by index -1, although its source already reads as
    // factory.
    EXPECT_EQ (manager.getCurrentSource(), PresetSource::factory);
    EXPECT_EQ (manager.getCurrentIndex(), -1);

    // The name and id are kept to the letter, spaces included, while the display id is trimmed
    // from "  12  " to "12".
    manager.setCurrentPreset (" Name ", PresetSource::pack, 4, " id ", "  12  ");
    const auto current = manager.getCurrentPreset();
    EXPECT_EQ (current.name, " Name ");
    EXPECT_EQ (current.id, " id ");
    EXPECT_EQ (current.displayId, "12");
    EXPECT_EQ (current.source, PresetSource::pack);
    EXPECT_EQ (current.index, 4);

    const int count = manager.getNumFactoryPresets();
    // An index just outside either end gives a placeholder name or an invalid tree, so callers can
    // test the result instead of the index.
    EXPECT_EQ (manager.getFactoryPresetName (-1), "Unknown");
    EXPECT_EQ (manager.getFactoryPresetName (count), "Unknown");
    EXPECT_FALSE (manager.getFactoryPresetState (-1).isValid());
    EXPECT_FALSE (manager.getFactoryPresetState (count).isValid());
    EXPECT_EQ (manager.indexOfFactoryPreset (""), -1);

    if (count > 0)
    {
        EXPECT_EQ (manager.indexOfFactoryPreset ("factory.default"), 0);
        // Ids are matched with case, unlike pack names.
        EXPECT_EQ (manager.indexOfFactoryPreset ("Factory.Default"), -1);
        EXPECT_EQ (manager.getFactoryPresetState (0).getProperty ("presetId").toString(), "factory.default");
    }
}

TEST (PresetStore, SourceTextAndInfoValues)
{
    EXPECT_EQ (presetSourceFromString ("factory"), PresetSource::factory);
    EXPECT_EQ (presetSourceFromString ("pack"), PresetSource::pack);
    // Matching is exact, and text that is no known source counts as user, as does an enum value
    // outside the known ones.
    EXPECT_EQ (presetSourceFromString ("Pack"), PresetSource::user);
    EXPECT_EQ (presetSourceFromString (""), PresetSource::user);
    EXPECT_EQ (presetSourceToString (static_cast<PresetSource> (7)), "user");
    EXPECT_EQ (presetSourceToString (PresetSource::pack), "pack");

    // A negative display order is stored as -1 whatever its size, here from -5, and the display id
    // is trimmed.
    PresetInfo a ("A", "P", PresetSource::pack, 1, "/a", "id.a", " 3 ", -5, true, false, true, false, true, false, "da", "Gate");
    EXPECT_EQ (a.displayOrder, -1);
    EXPECT_EQ (a.displayId, "3");

    PresetInfo b ("B", "Q", PresetSource::user, 2, "/b", "id.b", "4", 9, false, true, false, true, false, true, "db", "Pan");
    // Copied before the move, because a moved-from object can no longer be relied on to hold its
    // values.
    const PresetInfo formerB = b;
    a = std::move (b);

    EXPECT_EQ (a.name, formerB.name);
    EXPECT_EQ (a.pack, formerB.pack);
    EXPECT_EQ (a.id, formerB.id);
    EXPECT_EQ (a.displayId, formerB.displayId);
    EXPECT_EQ (a.description, formerB.description);
    EXPECT_EQ (a.type, formerB.type);
    EXPECT_EQ (a.file, formerB.file);
    EXPECT_EQ (a.source, formerB.source);
    EXPECT_EQ (a.index, formerB.index);
    EXPECT_EQ (a.displayOrder, formerB.displayOrder);
    // The two entries were built with opposite flags, so a tag left over from the old value would
    // show here.
    EXPECT_EQ (a.tags.pan, true);
    EXPECT_EQ (a.tags.sequencer, false);
}
