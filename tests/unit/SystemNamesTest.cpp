#include "Platform/DataFolder.h"
#include "Platform/FileStat.h"
#include "Platform/SystemText.h"
#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Processor/TrellumAudioProcessor.h"

#include "TemporaryDataRoot.h"
#include "RawFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// File names, link targets and environment values are bytes that need not be
// UTF-8. Each of these is one that old archives and other systems carry.
using namespace RawFiles;

namespace
{
    struct BadName
    {
        const char* bytes;   // the file's name, without ".preset"
        const char* display; // as listed: each byte that is not UTF-8 replaced
    };

    const BadName badNames[] = {
        { "Fran\xe7" "ais \xc0 la carte", "Fran\xef\xbf\xbd" "ais \xef\xbf\xbd la carte" }, // Latin-1
        { "\x80", "\xef\xbf\xbd" },                                                         // lone continuation byte
        { "lead \xc0x", "lead \xef\xbf\xbdx" },                                             // lead without continuation
        { "over\xc0\x80long", "over\xef\xbf\xbd\xef\xbf\xbdlong" },                         // overlong NUL
        { "trail \xe2\x82", "trail \xef\xbf\xbd\xef\xbf\xbd" },                             // sequence cut short at the end
    };

    std::string systemPath (const juce::File& folder, const std::string& name)
    {
        return Platform::systemPathOf (folder) + "/" + name;
    }

    // A preset file without a name of its own: the list shows its file name.
    std::string presetText (const std::string& id, const std::string& pack)
    {
        return "<PARAMETERS presetId=\"" + id + "\" presetPack=\"" + pack + "\"/>";
    }

    std::set<std::string> namesIn (const juce::File& folder)
    {
        std::set<std::string> names;
        for (const auto& entry : Platform::listFolder (folder))
            names.insert (Platform::systemBytesOf (entry.name));
        return names;
    }

    const PresetInfo* entryWithId (const juce::Array<PresetInfo>& list, const juce::String& id)
    {
        for (const auto& entry : list)
            if (entry.id == id)
                return &entry;
        return nullptr;
    }

}

TEST (SystemText, EveryByteStringRoundTripsAndShowsItsBadBytesReplaced)
{
    for (const auto& name : badNames)
    {
        const auto text = Platform::textFromSystemBytes (name.bytes);
        EXPECT_EQ (Platform::systemBytesOf (text), std::string (name.bytes)) << name.display;
        EXPECT_EQ (Platform::displayTextOf (text), juce::String::fromUTF8 (name.display));
        EXPECT_FALSE (Platform::strictTextFromSystemBytes (name.bytes).has_value()) << name.display;
    }

    // Well-formed UTF-8 is the text itself, every way.
    const char* const valid = "Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9";
    const auto text = Platform::textFromSystemBytes (valid);
    EXPECT_EQ (text, juce::String::fromUTF8 (valid));
    EXPECT_EQ (Platform::systemBytesOf (text), std::string (valid));
    EXPECT_EQ (Platform::displayTextOf (text), text);
    EXPECT_EQ (Platform::strictTextFromSystemBytes (valid), std::optional<juce::String> (text));

    // Every single byte and every pair of bytes comes back as it was.
    for (int a = 1; a < 256; ++a)
        for (int b = 0; b < 256; ++b)
        {
            const char bytes[] = { (char) a, (char) b, 'z' };
            const std::string original (bytes, b == 0 ? 1 : 3);
            ASSERT_EQ (Platform::systemBytesOf (Platform::textFromSystemBytes (original.c_str())), original) << a << " " << b;
        }
}

TEST (SystemNames, FolderListingGivesEveryNameByItsRealBytes)
{
    TemporaryDataRoot data;
    const auto folder = data.root().getChildFile ("listing");
    ASSERT_TRUE (folder.createDirectory().wasOk());

    std::set<std::string> expected;
    for (const auto& name : badNames)
    {
        ASSERT_TRUE (writeRaw (systemPath (folder, name.bytes), "x"));
        expected.insert (name.bytes);
    }
    ASSERT_EQ (::mkdir (systemPath (folder, "sub \xff").c_str(), 0755), 0);
    expected.insert ("sub \xff");

    EXPECT_EQ (namesIn (folder), expected);

    for (const auto& entry : Platform::listFolder (folder))
    {
        const auto file = folder.getChildFile (entry.name);
        EXPECT_EQ (entry.isFolder, Platform::systemBytesOf (entry.name) == "sub \xff");
        EXPECT_EQ (Platform::statFile (file).isFolder, entry.isFolder);
        EXPECT_EQ (Platform::isExistingFile (file), ! entry.isFolder);
    }
}

// Listed, loaded, saved over, renamed (saved under a new name, then the old
// file removed) and deleted by the real bytes, shown with the bad bytes
// replaced; the other files of the folder go on as before.
TEST (SystemNames, UserPresetsNamedInOtherEncodingsLiveTheirWholeLife)
{
    TemporaryDataRoot data;
    PresetManager store;
    ensurePresetFolders();
    const auto user = getUserPresetsFolder();

    for (size_t i = 0; i < std::size (badNames); ++i)
        ASSERT_TRUE (writeRaw (systemPath (user, std::string (badNames[i].bytes) + ".preset"),
                               presetText ("id." + std::to_string (i), "User")));
    ASSERT_TRUE (writeRaw (systemPath (user, "Plain.preset"), presetText ("id.plain", "User")));

    const auto list = store.scanUserPresets();
    ASSERT_EQ (list.size(), (int) std::size (badNames) + 1);

    for (size_t i = 0; i < std::size (badNames); ++i)
    {
        const auto path = systemPath (user, std::string (badNames[i].bytes) + ".preset");
        const auto* entry = entryWithId (list, "id." + juce::String ((int) i));
        ASSERT_NE (entry, nullptr) << badNames[i].display;
        EXPECT_EQ (entry->name, juce::String::fromUTF8 (badNames[i].display));
        EXPECT_EQ (Platform::systemBytesOf (entry->file), path);

        const juce::File file (entry->file);
        juce::ValueTree tree;
        ASSERT_TRUE (store.readUserPresetFile (file, tree)) << badNames[i].display;
        EXPECT_EQ (tree.getProperty ("presetId").toString(), "id." + juce::String ((int) i));

        // Saved over: the same file takes the new content; no other file appears.
        const auto before = namesIn (user);
        ASSERT_TRUE (store.savePresetOver (file, "Saved Again", tree));
        EXPECT_EQ (namesIn (user), before);
        EXPECT_NE (readRaw (path).value_or ("").find ("Saved Again"), std::string::npos);
        EXPECT_EQ (entryWithId (store.scanUserPresets(), "id." + juce::String ((int) i))->name, "Saved Again");
    }

    // Renamed: saved under the new name, then the old file removed.
    const auto renamed = systemPath (user, std::string (badNames[0].bytes) + ".preset");
    juce::ValueTree tree;
    ASSERT_TRUE (store.readUserPresetFile (juce::File (Platform::textFromSystemBytes (renamed.c_str())), tree));
    ASSERT_TRUE (store.saveUserPreset (juce::String::fromUTF8 ("Fran\xc3\xa7" "ais"), tree));
    ASSERT_TRUE (store.deletePresetFile (juce::File (Platform::textFromSystemBytes (renamed.c_str()))));
    EXPECT_FALSE (existsRaw (renamed));
    EXPECT_EQ (entryWithId (store.scanUserPresets(), "id.0")->name, juce::String::fromUTF8 ("Fran\xc3\xa7" "ais"));

    // Deleted: the real file goes, and only it.
    for (size_t i = 1; i < std::size (badNames); ++i)
    {
        const auto path = systemPath (user, std::string (badNames[i].bytes) + ".preset");
        ASSERT_TRUE (store.deletePresetFile (juce::File (Platform::textFromSystemBytes (path.c_str()))));
        EXPECT_FALSE (existsRaw (path));
    }
    EXPECT_EQ (namesIn (user), (std::set<std::string> { "Fran\xc3\xa7" "ais.preset", "Plain.preset" }));
}

// A pack folder named in another encoding shows as its name with the bad bytes
// replaced; its presets carry that name, and load and save by the real path.
TEST (SystemNames, PackFolderNamedInAnotherEncodingIsListedLoadedAndSaved)
{
    TemporaryDataRoot data;
    PresetManager store;
    ensurePresetFolders();
    const std::string packFolder = systemPath (getPacksFolder(), "Fran\xe7" "ais");
    ASSERT_EQ (::mkdir (packFolder.c_str(), 0755), 0);
    const auto file = packFolder + "/Bad \x80 name.preset";
    ASSERT_TRUE (writeRaw (file, presetText ("id.pack", "Fran\xef\xbf\xbd" "ais")));

    const auto list = store.scanPackPresets();
    ASSERT_EQ (list.size(), 1);
    EXPECT_EQ (list[0].pack, juce::String::fromUTF8 ("Fran\xef\xbf\xbd" "ais"));
    EXPECT_EQ (list[0].name, juce::String::fromUTF8 ("Bad \xef\xbf\xbd name"));
    EXPECT_EQ (Platform::systemBytesOf (list[0].file), file);

    juce::ValueTree tree;
    ASSERT_TRUE (store.readPackPresetFile (juce::File (list[0].file), tree));
    ASSERT_TRUE (store.savePresetOver (juce::File (list[0].file), "Again", tree));
    const auto written = readRaw (file).value_or ("");
    EXPECT_NE (written.find ("Again"), std::string::npos);
    EXPECT_NE (written.find ("presetPack=\"Fran&#65533;ais\""), std::string::npos) << written;
    EXPECT_EQ (store.scanPackPresets().size(), 1);
}

// A link whose target holds such a byte resolves to that target, and a walk
// through the link finds the presets behind it.
TEST (SystemNames, LinksToTargetsNamedInOtherEncodingsResolveToTheRealTarget)
{
    TemporaryDataRoot data;
    ensurePresetFolders();
    const auto packs = getPacksFolder();
    const std::string target = systemPath (packs, "Real \xc0\x80 with a tail longer than the string's spare bytes");
    ASSERT_EQ (::mkdir (target.c_str(), 0755), 0);
    ASSERT_TRUE (writeRaw (target + "/a.preset", presetText ("id.a", "Real")));
    ASSERT_EQ (::symlink ("Real \xc0\x80 with a tail longer than the string's spare bytes", systemPath (packs, "Link").c_str()), 0);
    const std::string outside = Platform::systemPathOf (data.root()) + "/Elsewhere \x80 with a tail longer than the string's spare bytes";
    ASSERT_EQ (::mkdir (outside.c_str(), 0755), 0);
    ASSERT_EQ (::symlink (outside.c_str(), systemPath (packs, "Out").c_str()), 0);

    char real[PATH_MAX + 1] {};
    ASSERT_NE (::realpath (target.c_str(), real), nullptr);
    EXPECT_EQ (Platform::systemBytesOf (Platform::resolvedPath (packs.getChildFile ("Link"))), std::string (real));
    ASSERT_NE (::realpath (outside.c_str(), real), nullptr);
    EXPECT_EQ (Platform::systemBytesOf (Platform::resolvedPath (packs.getChildFile ("Out"))), std::string (real));

    // The real folder is walked once; the link to it adds nothing, the link out of Packs is not followed.
    const auto files = findPresetFilesBelow (packs);
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (Platform::systemPathOf (files[0]), target + "/a.preset");
}

// A project restore that names a user preset lists the user folder: it finds
// the preset among names in other encodings, by its real file.
TEST (SystemNames, RestoreNamingAUserPresetFindsItAmongBadNames)
{
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryDataRoot data;
    ensurePresetFolders();
    const auto user = getUserPresetsFolder();
    for (size_t i = 0; i < std::size (badNames); ++i)
        ASSERT_TRUE (writeRaw (systemPath (user, std::string (badNames[i].bytes) + ".preset"),
                               presetText ("id." + std::to_string (i), "User")));

    TrellumAudioProcessor processor;
    auto tree = processor.createStateTree();
    tree.setProperty ("currentPresetSource", "user", nullptr);
    tree.setProperty ("currentPresetId", "id.0", nullptr);
    tree.setProperty ("currentPresetName", juce::String::fromUTF8 (badNames[0].display), nullptr);
    tree.setProperty ("currentPresetIndex", 0, nullptr);
    juce::MemoryBlock blob;
    processor.copyXmlToBinary (*tree.createXml(), blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    const auto current = processor.getPresetManager().getCurrentPreset();
    EXPECT_EQ (current.id, "id.0");
    EXPECT_EQ (current.source, PresetSource::user);
    EXPECT_EQ (current.name, juce::String::fromUTF8 (badNames[0].display));
    EXPECT_EQ (Platform::systemBytesOf (current.file), systemPath (user, std::string (badNames[0].bytes) + ".preset"));
}

// A data-folder variable that is not UTF-8 counts as unset: the next one decides.
TEST (SystemNames, DataFolderVariablesThatAreNotUtf8CountAsUnset)
{
    Platform::setRoamingFolderOverride ({});

    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    ASSERT_EQ (::getpwuid_r (::getuid(), &entry, buffer, sizeof (buffer), &found), 0);
    ASSERT_NE (found, nullptr);
    const auto accountConfig = juce::File (juce::String::fromUTF8 (found->pw_dir)).getChildFile (".config");

    struct Case
    {
        const char* dataRoot;
        const char* xdg;
        const char* home;
        juce::File expected;
    };

    const Case cases[] = {
        { "/tmp/root \xe7", "/tmp/xdg", "/tmp/home", juce::File ("/tmp/xdg") },
        { "/tmp/root \xc0\x80", nullptr, "/tmp/home", juce::File ("/tmp/home/.config") },
        { nullptr, "/tmp/xdg \x80", "/tmp/home", juce::File ("/tmp/home/.config") },
        { nullptr, "/tmp/xdg \xc0x", "/tmp/home \xe7", accountConfig },
        { "/tmp/r \xe2\x82", "/tmp/x \xff", "/tmp/h \xc0\x80", accountConfig },
        { nullptr, nullptr, nullptr, accountConfig },
    };

    for (const auto& c : cases)
    {
        ScopedEnvironment environment;
        environment.set (Platform::dataRootEnvironmentVariable, c.dataRoot);
        environment.set ("XDG_CONFIG_HOME", c.xdg);
        environment.set ("HOME", c.home);
        EXPECT_EQ (Platform::getRoamingAppDataFolder(), c.expected) << c.expected.getFullPathName();
    }
}
