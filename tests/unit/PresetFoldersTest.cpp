#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"

#include "TemporaryDataRoot.h"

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
        { "..", ".." },
        { "\xe6\x97\xa5\xe6\x9c\xac/\xe8\xaa\x9e", "\xe6\x97\xa5\xe6\x9c\xac_\xe8\xaa\x9e" },
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (sanitiseFileNameComponent (juce::String::fromUTF8 (input)), juce::String::fromUTF8 (expected)) << input;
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
    };

    for (const auto& [input, expected] : cases)
        EXPECT_EQ (normalizePackName (juce::String::fromUTF8 (input)), juce::String::fromUTF8 (expected)) << input;

    const auto longName = juce::String::repeatedString ("n", 300);
    EXPECT_EQ (normalizePackName (longName + "/" + longName), longName + "/" + longName);
    EXPECT_EQ (sanitiseFileNameComponent (longName), longName);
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

    // Short names were written, the 300-character name could not be.
    EXPECT_TRUE (manager.getPresetFile ("~", "User").existsAsFile());
    EXPECT_TRUE (manager.getPresetFile ("~root", "~root").existsAsFile());
    EXPECT_TRUE (childFileInside (getUserPresetsFolder(), "...preset").existsAsFile());
    EXPECT_FALSE (manager.saveUserPreset (longName, state));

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
