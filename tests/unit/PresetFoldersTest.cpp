#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"

#include "TemporaryDataRoot.h"

#include "Stopwatch.h"

#include <gtest/gtest.h>

namespace
{
    // Every file and folder below root, with nothing anywhere else touched.
    juce::Array<juce::File> everythingBelow (const juce::File& root)
    {
        return root.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
    }
}

TEST (PresetFolders, LayoutBelowTheRoamingFolder)
{
    TemporaryDataRoot data;
    const auto base = data.root().getChildFile ("DORVANE/Trellum");

    EXPECT_EQ (getDataFolder(), base);
    EXPECT_EQ (getPresetsFolder(), base.getChildFile ("Presets"));
    EXPECT_EQ (getUserPresetsFolder(), base.getChildFile ("Presets/User"));
    EXPECT_EQ (getPacksFolder(), base.getChildFile ("Presets/Packs"));
    EXPECT_EQ (getFavoritesFile(), base.getChildFile ("favorites.json"));
    EXPECT_FALSE (base.exists());

    ensurePresetFolders();
    EXPECT_TRUE (getUserPresetsFolder().isDirectory());
    EXPECT_TRUE (getPacksFolder().isDirectory());
}

TEST (PresetFolders, SanitiseFileNameComponent)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Big/Bass", "Big_Bass" },
        { "a<b>c", "a_b_c" },
        { "  padded  ", "padded" },
        { "", "" },
        { "   ", "" },
        { "<>:\"/\\|?*", "_________" },
        { "Caf\xc3\xa9 & co.!", "Caf\xc3\xa9 & co.!" },
        { "~root", "~root" },
        { "~/x", "~_x" },
        { "\xe6\x97\xa5\xe6\x9c\xac/\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac_\xe8\xaa\x9e" },
        // Line breaks and tabs become blanks; other controls, bidirectional
        // controls and byte-order marks go.
        { "Bass\nLine", "Bass Line" },
        { "Bass\r\nLine", "Bass  Line" },
        { "Bass\tLine", "Bass Line" },
        { "Bass\xe2\x80\xa8Line", "Bass Line" },
        { "Evil\xe2\x80\xaegnp.exe", "Evilgnp.exe" },
        { "\xe2\x81\xa6Iso\xe2\x81\xa9", "Iso" },
        { "a\xe2\x80\x8f" "b\xe2\x80\x8e", "ab" },
        { "a\x01" "b\x1b" "c\x7f" "d\xc2\x85", "ab" "c" "d" },
        { "\xef\xbb\xbf" "Bom", "Bom" },
        // Both separators map alike.
        { "a/b", "a_b" },
        { "a\\b", "a_b" },
        // No hidden files, no "." or ".."; trailing dots belong to the name.
        { "..", "" },
        { ".", "" },
        { "...Hidden", "Hidden" },
        { " . Spaced . ", "Spaced ." },
        { "Intro...", "Intro..." },
        { "Jazz.", "Jazz." },
        { "../x", "_x" },
        { "Mid.dle", "Mid.dle" },
        // Nothing left.
        { "\n\xe2\x80\xae\t", "" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (sanitiseFileNameComponent (juce::String::fromUTF8 (input)), juce::String::fromUTF8 (expected)) << input;

    // Names that differ only by what is dropped name one file.
    EXPECT_EQ (sanitiseFileNameComponent (juce::String::fromUTF8 ("a\xe2\x80\xae" "b")), sanitiseFileNameComponent ("ab"));
    EXPECT_EQ (sanitiseFileNameComponent ("a/b"), sanitiseFileNameComponent ("a\\b"));
}

// Long names are cut at a character boundary to a length every file system
// takes, with room for any name the dialog allows.
TEST (PresetFolders, SanitisedNamesHaveACappedLength)
{
    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac");
    const std::pair<juce::String, juce::String> cases[] = {
        { juce::String::repeatedString ("n", 300), juce::String::repeatedString ("n", maxFileNameComponentBytes) },
        { juce::String::repeatedString (euro, 100), juce::String::repeatedString (euro, maxFileNameComponentBytes / 3) },
        { "x" + juce::String::repeatedString (euro, 100), "x" + juce::String::repeatedString (euro, (maxFileNameComponentBytes - 1) / 3) },
        { juce::String::repeatedString ("n", maxFileNameComponentBytes - 1) + " tail", juce::String::repeatedString ("n", maxFileNameComponentBytes - 1) },
        { juce::String::repeatedString (euro, 30), juce::String::repeatedString (euro, 30) },
    };

    for (const auto& [input, expected] : cases)
    {
        const auto result = sanitiseFileNameComponent (input);
        EXPECT_EQ (result, expected) << input;
        EXPECT_LE ((int) result.getNumBytesAsUTF8(), maxFileNameComponentBytes) << input;
    }

    // A name or pack from a file may be as long as the file: mapped a
    // character at a time, it must not cost the square of its length.
    const auto huge = juce::String::repeatedString (" ", 500000) + juce::String::repeatedString ("a/", 500000);
    juce::String mapped;
    EXPECT_LT (secondsToRun ([&] { mapped = sanitiseFileNameComponent (huge); }), hostileInputSeconds);
    EXPECT_EQ (mapped, juce::String::repeatedString ("a_", maxFileNameComponentBytes / 2));
}

TEST (PresetFolders, NormalizePackName)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Trance", "Trance" },
        { " Trance \\ Leads/", "Trance/Leads" },
        { "../a:b/./c", "a_b/c" },
        { "", "User" },
        { "/", "User" },
        { ".", "User" },
        { "..", "User" },
        { "User", "User" },
        { "user", "user" },
        { " A / B ", "A/B" },
        { "~", "~" },
        { "~root", "~root" },
        { "~/x", "~/x" },
        { "../../..", "User" },
        { "P\xc3\xa4" "ck/~", "P\xc3\xa4" "ck/~" },
        { " Jazz. / Late.. ", "Jazz./Late.." },
        { ".Hidden/.", "Hidden" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (normalizePackName (juce::String::fromUTF8 (input)), juce::String::fromUTF8 (expected)) << input;

    const auto longName = juce::String::repeatedString ("n", 300);
    const auto capped = juce::String::repeatedString ("n", maxFileNameComponentBytes);
    EXPECT_EQ (normalizePackName (longName + "/" + longName), capped + "/" + capped);
    EXPECT_EQ (normalizePackName (juce::String::fromUTF8 ("Evil\xe2\x80\xae/Sub\n/\xe2\x80\xae")), "Evil/Sub");
    EXPECT_EQ (normalizePackName ("a\\b"), normalizePackName ("a/b"));
}

TEST (PresetFolders, PresetFileTargets)
{
    TemporaryDataRoot data;
    PresetManager manager;
    const auto user = getUserPresetsFolder();
    const auto packs = getPacksFolder();

    EXPECT_EQ (manager.getPresetFile ("Big/Bass", ""), user.getChildFile ("Big_Bass.preset"));
    EXPECT_EQ (manager.getPresetFile ("  ", "User"), user.getChildFile ("Untitled.preset"));

    for (const auto* pack : { "", "/", ".", "User" })
        EXPECT_EQ (manager.getPresetFile ("x", pack).getParentDirectory(), user) << pack;

    for (const auto* name : { "..", ".", "\n", "\t. " })
        EXPECT_EQ (manager.getPresetFile (name, "User"), user.getChildFile ("Untitled.preset")) << name;

    EXPECT_EQ (manager.getPresetFile ("x", "User/Sub"), packs.getChildFile ("User/Sub/x.preset"));
    EXPECT_FALSE (getPresetsFolder().exists()); // nothing created
}

// Names that JUCE's path parsing would read as the home folder or a parent
// folder must still give files inside the preset folders, for saves too.
TEST (PresetFolders, HostileNamesStayInsideThePresetFolders)
{
    TemporaryDataRoot data;
    PresetManager manager;

    juce::ValueTree state ("PARAMETERS");
    state.setProperty ("presetId", "user.hostile", nullptr);

    const juce::String longName = juce::String::repeatedString ("n", 300);
    const juce::String names[] = { "~", "~root", "~/x", "..", ".", longName,
                                   juce::String::fromUTF8 ("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"), "normal" };
    const juce::String packs[] = { "~", "~root", "~/x", "..", "../..", longName,
                                   juce::String::fromUTF8 ("P\xc3\xa4" "ck"), "Trance" };

    const auto presets = getPresetsFolder();

    for (const auto& name : names)
    {
        const auto userTarget = manager.getPresetFile (name, "User");
        EXPECT_TRUE (userTarget.isAChildOf (getUserPresetsFolder())) << name;
        EXPECT_EQ (userTarget.getParentDirectory(), getUserPresetsFolder()) << name;
        manager.saveUserPreset (name, state);

        for (const auto& pack : packs)
        {
            const auto target = manager.getPresetFile (name, pack);
            EXPECT_TRUE (target.isAChildOf (presets)) << name << " in " << pack;
            manager.savePresetToPack (name, pack, state);
        }
    }

    // Every name was written, the 300-character one under a shorter file name.
    EXPECT_TRUE (manager.getPresetFile ("~", "User").existsAsFile());
    EXPECT_TRUE (manager.getPresetFile ("~root", "~root").existsAsFile());
    EXPECT_TRUE (childFileInside (getUserPresetsFolder(), "Untitled.preset").existsAsFile());
    EXPECT_TRUE (manager.saveUserPreset (longName, state));

    // Nothing outside the data folder: every entry below the temporary root is
    // inside the presets folder, and the home folder got no "~" entry.
    for (const auto& entry : everythingBelow (data.root()))
        EXPECT_TRUE (entry == presets || entry.isAChildOf (presets) || presets.isAChildOf (entry)) << entry.getFullPathName();

    for (const auto& entry : everythingBelow (presets))
        EXPECT_FALSE (entry.getFileName().endsWith (".tmp")) << entry.getFullPathName();
}

TEST (PresetFolders, CreatePackFolderMakesEachLevel)
{
    TemporaryDataRoot data;
    const auto packs = getPacksFolder();

    const auto folder = createPackFolder (packs, "A/B");
    EXPECT_EQ (folder, packs.getChildFile ("A/B"));
    EXPECT_TRUE (packs.getChildFile ("A").isDirectory());
    EXPECT_TRUE (folder.isDirectory());

    EXPECT_EQ (createPackFolder (packs, "../.."), packs);
    EXPECT_EQ (createPackFolder (packs, "~"), juce::File (packs.getFullPathName() + "/~"));
}

TEST (PresetFolders, ChildFileInsideRefusesPathsThatLeaveTheFolder)
{
    const juce::File folder ("/tmp/presets-folder");

    EXPECT_EQ (childFileInside (folder, "~"), juce::File ("/tmp/presets-folder/~"));
    EXPECT_EQ (childFileInside (folder, "~root.preset").getParentDirectory(), folder);

    for (const auto* bad : { "", ".", "..", "a/b", "/etc" })
        EXPECT_EQ (childFileInside (folder, bad), juce::File()) << bad;
}

// Every path that names a file or folder after a preset or pack name goes
// through the one sanitiser, and the file keeps the name as given.
TEST (PresetFolders, SavedFilesAreNamedCleanlyAndKeepTheirDisplayNames)
{
    TemporaryDataRoot data;
    PresetManager manager;

    juce::ValueTree state ("PARAMETERS");
    state.setProperty ("presetId", "user.names", nullptr);

    const auto euro = juce::String::fromUTF8 ("\xe2\x82\xac");
    const juce::String names[] = {
        "Bass\nLine", "Tab\tbed", juce::String::fromUTF8 ("Evil\xe2\x80\xaegnp.exe"), "a/b", "..",
        " .Hidden", juce::String::repeatedString ("n", 300), juce::String::repeatedString (euro, 100),
    };
    const juce::String pack = juce::String::fromUTF8 ("Line\nPack/\xe2\x81\xa6Sub\xe2\x81\xa9/") + juce::String::repeatedString (euro, 100);

    for (const auto& name : names)
    {
        ASSERT_TRUE (manager.saveUserPreset (name, state)) << name;
        ASSERT_TRUE (manager.savePresetToPack (name, pack, state)) << name;

        for (const auto& file : { manager.getPresetFile (name, "User"), manager.getPresetFile (name, pack) })
        {
            const auto xml = juce::XmlDocument::parse (file);
            ASSERT_NE (xml, nullptr) << file.getFullPathName();
            EXPECT_EQ (xml->getStringAttribute ("presetName"), name);
        }
    }

    const auto isClean = [] (const juce::String& fileName)
    {
        for (auto p = fileName.getCharPointer(); ! p.isEmpty(); ++p)
            if (*p < 0x20 || (*p >= 0x202a && *p <= 0x202e) || (*p >= 0x2066 && *p <= 0x2069))
                return false;
        return ! fileName.startsWithChar ('.') && (int) fileName.getNumBytesAsUTF8() <= maxFileNameComponentBytes + 7;
    };

    for (const auto& entry : everythingBelow (getPresetsFolder()))
        EXPECT_TRUE (isClean (entry.getFileName())) << entry.getFullPathName();

    EXPECT_TRUE (getPacksFolder().getChildFile ("Line Pack/Sub").isDirectory());
    EXPECT_EQ (manager.scanUserPresets().size(), (int) std::size (names));
}

// A name that ends in dots keeps them in its file name, and a pack folder whose
// name ends in a dot stays that pack: listed, read and saved into under its
// own name, never moved into a folder without the dot.
TEST (PresetFolders, TrailingDotsStayInFileAndPackFolderNames)
{
    TemporaryDataRoot data;
    PresetManager manager;

    juce::ValueTree state ("PARAMETERS");
    state.setProperty ("presetId", "user.dots", nullptr);
    ASSERT_TRUE (manager.saveUserPreset ("Intro...", state));
    const auto intro = getUserPresetsFolder().getChildFile ("Intro....preset");
    EXPECT_TRUE (intro.existsAsFile());
    EXPECT_EQ (manager.getPresetFile ("Intro...", "User"), intro);
    EXPECT_FALSE (getUserPresetsFolder().getChildFile ("Intro.preset").exists());

    // A pack folder copied in by hand.
    const auto jazz = getPacksFolder().getChildFile ("Jazz.");
    ASSERT_TRUE (jazz.createDirectory());
    auto xml = juce::XmlDocument::parse (intro);
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("presetId", "pack.blue");
    xml->setAttribute ("presetName", "Blue");
    xml->setAttribute ("presetPack", "Jazz.");
    ASSERT_TRUE (xml->writeTo (jazz.getChildFile ("Blue.preset")));

    const auto packs = manager.scanPackPresets();
    ASSERT_EQ (packs.size(), 1);
    EXPECT_EQ (packs[0].pack, "Jazz.");

    juce::ValueTree read;
    ASSERT_TRUE (manager.readPackPresetFile (jazz.getChildFile ("Blue.preset"), read));
    EXPECT_EQ (read.getProperty ("presetPack").toString(), "Jazz.");

    // A rename writes the new name into the pack as listed.
    state.setProperty ("presetId", "pack.blue", nullptr);
    ASSERT_TRUE (manager.savePresetToPack ("Blue Note", packs[0].pack, state));
    EXPECT_TRUE (jazz.getChildFile ("Blue Note.preset").existsAsFile());
    EXPECT_EQ (manager.getPresetFile ("Blue Note", packs[0].pack), jazz.getChildFile ("Blue Note.preset"));
    EXPECT_FALSE (getPacksFolder().getChildFile ("Jazz").exists());
}

// Pack folders copied in by hand may hold names no save would make (a colon,
// a leading dot, blanks at an end): the pack is listed, read and saved into
// as its folders are named on disk.
TEST (PresetFolders, HandMadePackFoldersKeepTheirNames)
{
    TemporaryDataRoot data;
    PresetManager manager;

    juce::ValueTree state ("PARAMETERS");
    state.setProperty ("presetId", "pack.lofi", nullptr);
    ASSERT_TRUE (manager.saveUserPreset ("Template", state));
    auto xml = juce::XmlDocument::parse (getUserPresetsFolder().getChildFile ("Template.preset"));
    ASSERT_NE (xml, nullptr);

    const juce::String onDisk = "Lo-Fi: Vol 1/.Late ";
    const auto folder = getPacksFolder().getChildFile ("Lo-Fi: Vol 1").getChildFile (".Late ");
    ASSERT_TRUE (folder.createDirectory());
    xml->setAttribute ("presetName", "Dusty");
    xml->setAttribute ("presetPack", normalizePackName (onDisk));
    ASSERT_TRUE (xml->writeTo (folder.getChildFile ("Dusty.preset")));

    const auto packs = manager.scanPackPresets();
    ASSERT_EQ (packs.size(), 1);
    EXPECT_EQ (packs[0].pack, onDisk);

    juce::ValueTree read;
    ASSERT_TRUE (manager.readPackPresetFile (folder.getChildFile ("Dusty.preset"), read));
    EXPECT_EQ (read.getProperty ("presetPack").toString(), onDisk);

    ASSERT_TRUE (manager.savePresetToPack ("Dusty Two", packs[0].pack, state));
    EXPECT_EQ (manager.getPresetFile ("Dusty Two", packs[0].pack), folder.getChildFile ("Dusty Two.preset"));
    auto written = juce::XmlDocument::parse (folder.getChildFile ("Dusty Two.preset"));
    ASSERT_NE (written, nullptr);
    EXPECT_EQ (written->getStringAttribute ("presetPack"), onDisk);
    EXPECT_EQ (manager.scanPackPresets().size(), 2);
    EXPECT_FALSE (getPacksFolder().getChildFile ("Lo-Fi_ Vol 1").exists());

    // A pack name typed apart from any folder is sanitised as before.
    ASSERT_TRUE (manager.savePresetToPack ("Typed", "Beats: New", state));
    EXPECT_TRUE (getPacksFolder().getChildFile ("Beats_ New/Typed.preset").existsAsFile());
}
