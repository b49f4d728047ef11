/*
 * Drives PresetManager against real files to pin down how presets are saved, read back, listed and
 * deleted. A test sets up a TemporaryDataRoot before its manager and folder lookups, and the exact
 * file counts rely on those folders starting empty. Reading may also write: a file in an older or
 * reordered form is put into canonical form on disk, while a canonical one stays untouched. To
 * tell the two apart, tests set a file's time back to 2001, read it, then look at the year and
 * sometimes the bytes. User and pack files go through separate readers with different rules about
 * the pack they name.
 */
#include "Presets/PresetFolders.h"
#include "Presets/PresetManager.h"
#include "Presets/PresetParameters.h"

#include "SparseFile.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace
{
    // Builds a state that gives the writers something to clean: a padded display id, instance
    // settings that must not reach the file, and a swing of 0.625, which binary floating point
    // holds exactly.
    juce::ValueTree makeState (const juce::String& id)
    {
        auto state = createDefaultPresetState();
        state.setProperty ("presetId", id, nullptr);
        state.setProperty ("presetDisplayId", "  7 ", nullptr);
        state.setProperty ("sidechain_enabled", true, nullptr);
        state.setProperty ("global_bypass", true, nullptr);
        state.setProperty ("sequencerShuffleBars", 3, nullptr);
        setParameterValue (state, "swing", 0.625f);

        // Appended last, so the library follows the parameter children. The reordering test
        // depends on that position.
        juce::ValueTree library ("PatternLibrary");
        library.setProperty ("version", 1, nullptr);
        state.appendChild (library, nullptr);
        return state;
    }

    // Creates the parent folder first because pack cases use nested paths. The null line ending
    // keeps the text's own line breaks, and the two false flags give UTF-8 without a byte order
    // mark.
    juce::File writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, nullptr);
        return file;
    }

    // Raw bytes, not text, so a change in line endings or encoding counts as a difference too.
    juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock data;
        file.loadFileAsData (data);
        return data;
    }

    // Marks the file as old, so that any rewrite shows in its time.
    void ageFile (const juce::File& file)
    {
        // Months count from zero in juce::Time, so this is 1 January 2001.
        file.setLastModificationTime (juce::Time (2001, 0, 1, 0, 0));
    }

    // Means something only after ageFile: a later write moves the time to the present, even when
    // it writes identical content.
    bool wasRewritten (const juce::File& file)
    {
        return file.getLastModificationTime().getYear() != 2001;
    }

    // Drops the reader's success flag, so use it for a file already shown to be readable.
    juce::ValueTree readPresetTreeOf (const juce::File& file)
    {
        juce::ValueTree tree;
        PresetManager().readUserPresetFile (file, tree);
        return tree;
    }

    // The older form: parameters are elements named after their id, holding plain values such as 5
    // instead of fractions, and the root has no version.
    const juce::String legacyUserFile =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<PARAMETERS presetId=\"user.legacy\" presetPack=\"User\" presetName=\"Old\">\n"
        "  <active_pattern value=\"5\"/>\n"
        "  <step_time_division value=\"1\"/>\n"
        "  <PatternLibrary version=\"1\"/>\n"
        "</PARAMETERS>\n";
}

TEST (PresetFiles, SaveThenReadAUserPreset)
{
    TemporaryDataRoot data;
    PresetManager manager;

    // The slash cannot stay in a file name, so the file becomes My_Preset.preset, while the
    // presetName property keeps "My/Preset".
    ASSERT_TRUE (manager.saveUserPreset ("My/Preset", makeState ("user.mine")));
    const auto file = getUserPresetsFolder().getChildFile ("My_Preset.preset");
    ASSERT_TRUE (file.existsAsFile());

    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_FALSE (text.contains ("sidechain_enabled=")); // globals stay out of presets
    EXPECT_FALSE (text.contains ("sequencerShuffleBars"));
    EXPECT_TRUE (text.contains ("global_bypass"));

    // Age the file after the save and before the read, otherwise the save's own timestamp would
    // look like a rewrite.
    ageFile (file);
    juce::ValueTree tree;
    ASSERT_TRUE (manager.readUserPresetFile (file, tree));
    EXPECT_FALSE (wasRewritten (file)); // a canonical file is never rewritten

    EXPECT_EQ (tree.getProperty ("presetName").toString(), "My/Preset");
    EXPECT_EQ (tree.getProperty ("presetPack").toString(), "User");
    EXPECT_EQ (tree.getProperty ("currentPresetSource").toString(), "user");
    EXPECT_EQ (tree.getProperty ("presetDisplayId").toString(), "7");
    // makeState sets no display order; the -1 is supplied on the way through the file.
    EXPECT_EQ ((int) tree.getProperty ("presetDisplayOrder"), -1);
    EXPECT_NEAR (readParameterNumber (tree, "swing"), 0.625, 1.0e-6);
    EXPECT_TRUE (tree.getChildWithName ("PatternLibrary").isValid());

    // The list holds factory presets as well, so the saved one is looked up by id, not by
    // position.
    const auto list = manager.getAllPresets();
    const auto found = std::find_if (list.begin(), list.end(), [] (const PresetInfo& p) { return p.id == "user.mine"; });
    ASSERT_NE (found, list.end());
    EXPECT_EQ (found->source, PresetSource::user);
    EXPECT_EQ (found->file, file.getFullPathName());
}

// Both writers drop the seven keys that belong to the instance, not the
// preset, set the identity keys, and keep every other root key as it was.
TEST (PresetFiles, WritersStripTheSevenInstanceKeysAndSetTheIdentityKeys)
{
    TemporaryDataRoot data;
    PresetManager manager;

    const char* const instanceKeys[] = { "sidechain_enabled", "sidechain_rate", "sidechain_amount", "limiter_enabled",
                                         "sequencer_live_enabled", "sequencerShuffleBars", "sequencerLockedSteps" };
    // Starts from values the writers must replace: " 12 " is trimmed to "12", order -5 becomes -1
    // and index 9 becomes 0.
    auto state = createDefaultPresetState();
    state.setProperty ("presetId", "user.keys", nullptr);
    state.setProperty ("presetDisplayId", " 12 ", nullptr);
    state.setProperty ("presetDisplayOrder", -5, nullptr);
    state.setProperty ("currentPresetIndex", 9, nullptr);
    for (const auto* key : instanceKeys)
        state.setProperty (key, 1, nullptr);
    // These two root keys are not in the instance list, so they must reach the file unchanged.
    state.setProperty ("global_bypass", true, nullptr);
    state.setProperty ("favoritePresetIds", "a,b", nullptr);

    // One row per writer, with the file it should produce and the pack and source it should
    // record.
    struct Writer
    {
        const char* what;
        std::function<bool()> save;
        juce::File file;
        const char* pack;
        const char* source;
    };
    // The lambdas hold the manager and state by reference, so both saves start from the same
    // state. "Deep/Pack" becomes two nested folders but stays one pack name in the file.
    const Writer writers[] = {
        { "user", [&] { return manager.saveUserPreset ("Keys", state); }, getUserPresetsFolder().getChildFile ("Keys.preset"),
          "User", "user" },
        { "pack", [&] { return manager.savePresetToPack ("Keys", "Deep/Pack", state); },
          getPacksFolder().getChildFile ("Deep/Pack/Keys.preset"), "Deep/Pack", "pack" },
    };

    for (const auto& w : writers)
    {
        ASSERT_TRUE (w.save()) << w.what;
        // Parses the file directly instead of using the manager's reader, whose own corrections
        // could hide what was really written.
        const auto xml = juce::parseXML (w.file);
        ASSERT_NE (xml, nullptr) << w.what;

        for (const auto* key : instanceKeys)
            EXPECT_FALSE (xml->hasAttribute (key)) << w.what << ": " << key;

        // XML attributes are text, so the expected values are strings: the true set for
        // global_bypass appears as "1".
        const std::pair<const char*, const char*> written[] = {
            { "presetName", "Keys" }, { "presetVersion", "1" }, { "presetId", "user.keys" }, { "presetDisplayId", "12" },
            { "presetDisplayOrder", "-1" }, { "presetPack", w.pack }, { "currentPresetName", "Keys" },
            { "currentPresetSource", w.source }, { "currentPresetIndex", "0" }, { "currentPresetDisplayId", "12" },
            { "global_bypass", "1" }, { "favoritePresetIds", "a,b" },
        };
        for (const auto& [key, value] : written)
            EXPECT_EQ (xml->getStringAttribute (key), value) << w.what << ": " << key;
    }

    // Stripping must happen on a copy, because the caller goes on using its state after the save.
    for (const auto* key : instanceKeys)
        EXPECT_TRUE (state.hasProperty (key)) << "the caller's state keeps " << key;
}

TEST (PresetFiles, WritersRefuseBadInput)
{
    TemporaryDataRoot data;
    PresetManager manager;

    EXPECT_FALSE (manager.saveUserPreset ("x", createDefaultPresetState())); // no presetId
    // "User" is reserved for user presets, and neither an empty name nor a lone slash names a
    // folder.
    for (const auto* pack : { "User", "", "/" })
        EXPECT_FALSE (manager.savePresetToPack ("x", pack, makeState ("p"))) << pack;

    // The reservation is case-sensitive: "user" is an ordinary pack and lands under the packs
    // folder. The zero count below also shows that the refused save without an id left no file
    // behind.
    EXPECT_TRUE (manager.savePresetToPack ("x", "user", makeState ("p")));
    EXPECT_TRUE (getPacksFolder().getChildFile ("user/x.preset").existsAsFile());
    EXPECT_EQ (getUserPresetsFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
}

TEST (PresetFiles, LegacyUserFileIsRewrittenOnceThenStable)
{
    TemporaryDataRoot data;
    PresetManager manager;
    const auto file = writeText (getUserPresetsFolder().getChildFile ("Old.preset"), legacyUserFile);
    ageFile (file);

    juce::ValueTree tree;
    ASSERT_TRUE (manager.readUserPresetFile (file, tree));
    EXPECT_TRUE (wasRewritten (file));
    // Plain values come back as fractions of their range: 5 becomes 5/31, about 0.161, and 1
    // becomes 1/3.
    EXPECT_NEAR (readParameterNumber (tree, "active_pattern"), 5.0 / 31.0, 1.0e-6);
    EXPECT_NEAR (readParameterNumber (tree, "step_time_division"), 1.0 / 3.0, 1.0e-6);

    // Taken after the first rewrite, so the second read is compared with the canonical bytes, not
    // the legacy text.
    const auto firstBytes = bytesOf (file);
    ageFile (file);

    juce::ValueTree again;
    ASSERT_TRUE (manager.readUserPresetFile (file, again));
    EXPECT_FALSE (wasRewritten (file));
    EXPECT_EQ (bytesOf (file), firstBytes);
    EXPECT_TRUE (again.isEquivalentTo (tree));
}

// The canonical form is written with wrapped, indented attributes, so it can be
// far larger than a compact file. A rewrite that the reader would refuse is
// skipped: the file stays readable and listed.
TEST (PresetFiles, NoRewriteIntoAFileTheReaderRefuses)
{
    TemporaryDataRoot data;
    PresetManager manager;

    juce::MemoryOutputStream text;
    text << "<PARAMETERS presetId=\"user.wide\" presetPack=\"User\">";
    // The long tag name is what inflates the canonical form. The compact text is about 430 KB, but
    // a wrapped attribute is indented past the tag name, so 60 elements with 100 attributes each
    // gain roughly 1000 blanks per attribute, some 6 million characters.
    const auto longName = juce::String::repeatedString ("x", 1000);
    const auto longValue = juce::String::repeatedString ("v", 55);
    for (int element = 0; element < 60; ++element)
    {
        text << "<E" << element << longName;
        for (int attribute = 0; attribute < 100; ++attribute)
            text << " a" << attribute << "=\"" << longValue << "\"";
        text << "/>";
    }
    text << "</PARAMETERS>";
    const auto file = writeText (getUserPresetsFolder().getChildFile ("Wide.preset"), text.toString());
    ageFile (file);
    const auto before = bytesOf (file);

    // The second read shows that the first, having skipped the rewrite, left the file usable.
    for (int read = 0; read < 2; ++read)
    {
        juce::ValueTree tree;
        ASSERT_TRUE (manager.readUserPresetFile (file, tree)) << read;
        // The tree is completed in memory even though the file is not: it has 13 children beyond
        // the 60 elements written above.
        EXPECT_EQ (tree.getNumChildren(), 13 + 60) << read;
    }
    EXPECT_FALSE (wasRewritten (file));
    EXPECT_EQ (bytesOf (file), before);
    ASSERT_EQ (manager.scanUserPresets().size(), 1);
    EXPECT_EQ (manager.scanUserPresets()[0].id, "user.wide");

    // Nor does a save write a file that could not be read back.
    auto state = makeState ("user.too.wide");
    // Copies are needed because a ValueTree child can have only one parent.
    for (const auto& child : readPresetTreeOf (file))
        state.appendChild (child.createCopy(), nullptr);
    EXPECT_FALSE (manager.saveUserPreset ("Too Wide", state));
    // A refused save must leave nothing at the target path, not even a partial file.
    EXPECT_FALSE (manager.getPresetFile ("Too Wide", "User").exists());
}

TEST (PresetFiles, UserFileWithLibraryFirstIsReordered)
{
    TemporaryDataRoot data;
    PresetManager manager;

    auto canonical = makeState ("user.order");
    canonical.setProperty ("presetPack", "User", nullptr);
    // Canonicalise before moving anything, so that child order is the one thing left for the
    // reader to correct.
    canonicalisePresetParameters (canonical);
    auto reordered = canonical.createCopy();
    // The library sits right after the parameters, at index numPresetParameters. Moving it to 0
    // shifts every parameter down by one.
    reordered.moveChild (numPresetParameters, 0, nullptr);

    const auto file = writeText (getUserPresetsFolder().getChildFile ("Order.preset"), reordered.toXmlString());
    ageFile (file);

    juce::ValueTree tree;
    ASSERT_TRUE (manager.readUserPresetFile (file, tree));
    EXPECT_TRUE (wasRewritten (file));
    EXPECT_EQ (tree.getChild (numPresetParameters).getType().toString(), "PatternLibrary");
}

TEST (PresetFiles, UserReaderRefusals)
{
    TemporaryDataRoot data;
    PresetManager manager;
    const auto folder = getUserPresetsFolder();

    // The first name in a pair becomes the file name and labels a failure. A user file needs a
    // non-empty presetId and a presetPack, and "user" in lower case does not pass for "User".
    const std::pair<const char*, const char*> cases[] = {
        { "NoPack", "<PARAMETERS presetId=\"a\"/>" },
        { "NoId", "<PARAMETERS presetPack=\"User\"/>" },
        { "EmptyId", "<PARAMETERS presetId=\"\" presetPack=\"User\"/>" },
        { "OtherPack", "<PARAMETERS presetId=\"a\" presetPack=\"Trance\"/>" },
        { "LowerCaseUser", "<PARAMETERS presetId=\"a\" presetPack=\"user\"/>" },
        { "NotXml", "hello" },
    };

    for (const auto& [name, text] : cases)
    {
        juce::ValueTree tree;
        EXPECT_FALSE (manager.readUserPresetFile (writeText (folder.getChildFile (juce::String (name) + ".preset"), text), tree)) << name;
    }

    juce::ValueTree tree;
    // A folder and a missing file must be refused like bad content, without an error escaping.
    EXPECT_FALSE (manager.readUserPresetFile (folder, tree));
    EXPECT_FALSE (manager.readUserPresetFile (folder.getChildFile ("missing.preset"), tree));
    EXPECT_TRUE (manager.readUserPresetFile (writeText (folder.getChildFile ("Dots.preset"), "<PARAMETERS presetId=\"a\" presetPack=\"..\"/>"), tree));
}

TEST (PresetFiles, PackFilesOnlyInTheirOwnFolder)
{
    TemporaryDataRoot data;
    PresetManager manager;
    const auto packs = getPacksFolder();
    const auto pack = [] (const char* presetPack) { return "<PARAMETERS presetId=\"p\" presetPack=\"" + juce::String (presetPack) + "\"/>"; };

    // A null expectedPack means the file must be refused; otherwise it is the pack name the tree
    // should carry.
    struct Case { const char* path; const char* presetPack; const char* expectedPack; };
    // The declared pack must match the whole folder path below the packs folder, so "A" fails
    // inside A/B. Case and slash direction are forgiven, and the folder's spelling wins: "trance"
    // reads as "Trance" and "A\B" as "A/B". A file directly in the packs folder has no pack, and a
    // folder named exactly "User" is refused.
    const Case cases[] = {
        { "Loose.preset", "Trance", nullptr },
        { "Trance/a.preset", "Trance", "Trance" },
        { "Trance/b.preset", "trance", "Trance" },
        { "Trance/c.preset", "House", nullptr },
        { "A/B/d.preset", "A\\B", "A/B" },
        { "A/B/e.preset", "A", nullptr },
        { "User/f.preset", "User", nullptr },
        { "user/g.preset", "user", "user" },
    };

    for (const auto& c : cases)
    {
        const auto file = writeText (packs.getChildFile (c.path), pack (c.presetPack));
        juce::ValueTree tree;
        const bool accepted = manager.readPackPresetFile (file, tree);
        EXPECT_EQ (accepted, c.expectedPack != nullptr) << c.path;

        if (accepted)
        {
            EXPECT_EQ (tree.getProperty ("presetPack").toString(), juce::String (c.expectedPack)) << c.path;
            // The file has no children at all, so a PARAM in first place shows that the reader
            // filled in the parameters.
            EXPECT_EQ (tree.getChild (0).getType().toString(), "PARAM");
        }
    }

    // A file outside the packs folder names no pack, whatever its path looks like.
    const auto outside = writeText (getDataFolder().getChildFile ("Trance/x.preset"), pack ("Trellum/Trance"));
    juce::ValueTree tree;
    EXPECT_FALSE (manager.readPackPresetFile (outside, tree));
}

// Hostile files in the user folder are refused quickly, and the good preset
// saved next to them is still listed and readable.
TEST (PresetFiles, HostileFilesAreRefusedAndNothingElseIsLost)
{
    TemporaryDataRoot data;
    PresetManager manager;
    ASSERT_TRUE (manager.saveUserPreset ("Good", makeState ("user.good")));

    const auto folder = getUserPresetsFolder();
    juce::TemporaryFile secret;
    secret.getFile().replaceWithText ("SECRET");

    // Nested entities multiply: a is 10 letters, b is ten of a, c is ten of b, so the id would
    // expand to 1000 characters.
    writeText (folder.getChildFile ("Laughs.preset"),
               "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><PARAMETERS presetId=\"&c;\" presetPack=\"User\"/>");
    // The entity points at a real, readable file, so a refusal cannot be put down to a missing
    // target.
    writeText (folder.getChildFile ("System.preset"),
               "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY s SYSTEM \"" + secret.getFile().getFullPathName()
                   + "\">]><PARAMETERS presetId=\"&s;\" presetPack=\"User\"/>");
    // 50000 levels of nesting would exhaust the stack of a parser that recurses without a limit.
    writeText (folder.getChildFile ("Deep.preset"),
               "<PARAMETERS presetId=\"d\" presetPack=\"User\">" + juce::String::repeatedString ("<n>", 50000)
                   + juce::String::repeatedString ("</n>", 50000) + "</PARAMETERS>");
    writeText (folder.getChildFile ("Empty.preset"), {});

    juce::MemoryBlock noise (8192);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    juce::Random (99).fillBitsRandomly (noise.getData(), noise.getSize());
    folder.getChildFile ("Binary.preset").replaceWithData (noise.getData(), noise.getSize());

    // Both ends look like a proper preset; what should rule this one out is its 100 MiB size.
    ASSERT_TRUE (writeSparseFile (folder.getChildFile ("Huge.preset"), "<PARAMETERS presetId=\"h\" presetPack=\"User\">",
                                  100 * 1024 * 1024, "</PARAMETERS>"));

    for (const auto* name : { "Laughs", "System", "Deep", "Empty", "Binary", "Huge" })
    {
        const auto file = folder.getChildFile (juce::String (name) + ".preset");
        // The size is compared after the read, since a refused file must not be rewritten or
        // truncated.
        const auto before = file.getSize();
        const auto start = std::chrono::steady_clock::now();

        juce::ValueTree tree;
        EXPECT_FALSE (manager.readUserPresetFile (file, tree)) << name;
        EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (1)) << name;
        EXPECT_EQ (file.getSize(), before) << name;
    }

    // The scan meets all six bad files and the good one in a single pass, and one refusal must not
    // end it.
    const auto start = std::chrono::steady_clock::now();
    const auto listed = manager.scanUserPresets();
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (2));
    ASSERT_EQ (listed.size(), 1);
    EXPECT_EQ (listed[0].id, "user.good");

    juce::ValueTree tree;
    EXPECT_TRUE (manager.readUserPresetFile (juce::File (listed[0].file), tree));
}

TEST (PresetFiles, DeleteOnlyPresetFilesInsideThePresetsFolder)
{
    TemporaryDataRoot data;
    PresetManager manager;
    ASSERT_TRUE (manager.saveUserPreset ("Gone", makeState ("user.gone")));
    const auto file = manager.getPresetFile ("Gone", "User");

    // A real file, so the refusal below comes from its location and not from its absence.
    juce::TemporaryFile outside;
    outside.getFile().replaceWithText ("keep");

    EXPECT_FALSE (manager.deletePresetFile (outside.getFile()));
    EXPECT_TRUE (outside.getFile().existsAsFile());
    EXPECT_FALSE (manager.deletePresetFile (getUserPresetsFolder()));
    EXPECT_FALSE (manager.deletePresetFile (juce::File()));

    // Counted relative to the factory presets, so adding one does not break the test. The extra
    // one also shows that the refused deletions left the saved preset in place.
    EXPECT_EQ (manager.getAllPresets().size(), manager.getNumFactoryPresets() + 1);
    EXPECT_TRUE (manager.deletePresetFile (file));
    EXPECT_FALSE (file.exists());
    EXPECT_EQ (manager.getAllPresets().size(), manager.getNumFactoryPresets());
}
