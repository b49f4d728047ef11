/*
 * Drives the preset browser through its header buttons, rows and dialogs, then checks what ended
 * up on disk. A typical test saves a preset through the processor's preset manager, loads it,
 * changes a parameter, clicks a header button and answers the dialog by keyboard. It then reads
 * the written XML back from the file instead of relying on the browser's own account. The helpers
 * at the top read files and the fixture class drives the interface; they meet in the user presets
 * folder below the fixture's data root. Order matters: a file written behind the browser's back is
 * listed after reloadPresetList, and a clicked row is settled before the current preset is
 * checked.
 */
#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"
#include "ReadOnlyFolder.h"
#include "Stopwatch.h"

#include "Presets/PresetFolders.h"
#include "Shared/ParameterIds.h"

#include <set>

namespace
{
    const juce::String defaultId ("factory.default");

    std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
    {
        return juce::XmlDocument::parse (file);
    }

    // A missing file, one that does not parse and one without the attribute all give an empty
    // string, so a comparison with a known id fails in each case without a crash.
    juce::String idInFile (const juce::File& file)
    {
        const auto xml = readXml (file);
        return xml != nullptr ? xml->getStringAttribute (PresetKeys::presetId) : juce::String();
    }

    // Every file below the data root, favourites and folders aside.
    juce::Array<juce::File> presetFilesBelow (const juce::File& root)
    {
        juce::Array<juce::File> files;
        // The wildcard is "*" and not the preset extension, so a stray file with another ending is
        // counted too. The search is recursive, so files in subfolders are found as well.
        for (const auto& file : root.findChildFiles (juce::File::findFiles, true, "*"))
            if (file != getFavoritesFile())
                files.add (file);
        return files;
    }

    // Looks at direct children of the user folder, whatever their extension. Comparing the result
    // with a one-element array therefore proves both that the expected file is there and that no
    // second or leftover file lies beside it.
    juce::Array<juce::File> userFiles()
    {
        return getUserPresetsFolder().findChildFiles (juce::File::findFiles, false, "*");
    }

    // The value of a parameter as a preset file stores it.
    double parameterInFile (const juce::File& file, const char* id)
    {
        const auto xml = readXml (file);
        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == id)
                    return param->getDoubleAttribute ("value");
        // Stands for an unreadable file or a missing parameter. The tests expect values from 0.2
        // to 0.6 with a tolerance of 1.0e-4, so -1.0 cannot pass for a stored one.
        return -1.0;
    }

    // Refuses loads of factory presets, which the real catalogue never does.
    class DefaultLoadFailsBrowser : public PresetBrowser
    {
    public:
        using PresetBrowser::PresetBrowser;

    protected:
        // The source is tested first, so a factory entry returns false without reaching the base
        // class, while user and pack entries load as usual. A test can thus load its own preset
        // normally and still have the fallback to the default fail after a delete.
        bool loadIntoProcessor (const PresetInfo& entry) override
        {
            return entry.source != PresetSource::factory && PresetBrowser::loadIntoProcessor (entry);
        }
    };
}

class PresetBrowserSavingGuiTest : public PresetBrowserFixture
{
protected:
    using B = PresetBrowser::HeaderButton;

    // The base set-up has to run first because it provides the browser this callback is attached
    // to. The callback belongs to that one browser object, so a test that installs another must
    // attach it again.
    void SetUp() override
    {
        PresetBrowserFixture::SetUp();
        browser->onPatternLibraryChanged = [this] { ++libraryChanges; };
    }

    bool edited() const { return browser->currentPresetEdited.load(); }

    // Replaces the dialog field's text, as a paste would, and presses Return.
    void enterName (const juce::String& name)
    {
        // An ASSERT inside a helper leaves the helper, not the test that called it. Without an
        // open dialog field the failure is recorded, nothing is pressed, and the test runs on.
        auto* field = dialogField();
        ASSERT_NE (field, nullptr);
        field->setText (name, true);
        pressInDialog (juce::KeyPress::returnKey);
    }

    // Sends the name as single key presses, so it passes through the field's own key handling,
    // which setText in enterName does not. Selecting everything first makes the first character
    // replace text already in the field. Return is left to the caller, which can then take a
    // snapshot of the filled dialog.
    void typeName (const juce::String& name)
    {
        auto* field = dialogField();
        ASSERT_NE (field, nullptr);
        field->selectAll();
        for (auto character : name)
            GuiTest::pressKey (*field, juce::KeyPress ((int) character, {}, character));
    }

    // Gives the path a user preset of this name has, whether or not the file exists. Tests also
    // use it to show that a file is gone.
    juce::File userFile (const juce::String& name) const
    {
        return processor->getPresetManager().getPresetFile (name, "User");
    }

    // Loads the preset of this file by a click on its row on the User tab.
    void loadFile (const juce::File& file)
    {
        // The click is skipped when the filter already has the value for the User tab, so loadFile
        // can be called repeatedly within a test.
        if (browser->getSourceFilter() != 2)
            GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });

        const auto& rows = browser->getVisiblePresets();
        int row = -1;
        // Rows are matched by full path and not by id, because some tests have two presets with
        // the same id and need one particular file. Without a match row stays -1 and the assertion
        // below stops before any click.
        for (int i = 0; i < rows.size(); ++i)
            if (rows.getReference (i).file == file.getFullPathName())
                row = i;

        ASSERT_GE (row, 0) << file.getFullPathName();
        clickRow (row, RowSpot::name);
        settle();
        ASSERT_EQ (browser->getCurrentPreset().file, file.getFullPathName());
    }

    // Writes the processor's current state as a pack preset under a chosen id and returns its
    // file. The id goes into the state before the save so that it ends up in the file, and the
    // list is reloaded so that loadFile can find the row.
    juce::File savePackPreset (const juce::String& name, const juce::String& pack, const juce::String& id)
    {
        auto state = processor->createStateTree();
        state.setProperty (PresetKeys::presetId, id, nullptr);
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns a file.
        EXPECT_TRUE (processor->getPresetManager().savePresetToPack (name, pack, state));
        browser->reloadPresetList();
        return processor->getPresetManager().getPresetFile (name, pack);
    }

    int libraryChanges = 0;
};

TEST_F (PresetBrowserSavingGuiTest, SaveOnAUserPresetWritesAtOnceKeepingIdAndFile)
{
    const auto id = loadNewUserPreset ("Keeper");
    const auto file = userFile ("Keeper");
    setParameterValue (ParameterIds::globalVolume, 0.42f);
    setParameterValue (ParameterIds::sidechainEnabled, 1.0f);
    // The parameters were changed on the processor, so the browser has to look at its state again
    // before the edited flag is checked.
    browser->refreshFromProcessorState();
    ASSERT_TRUE (edited());

    clickHeaderButton (B::save);

    EXPECT_FALSE (modal->isVisible());
    // One entry with the same path means that Save wrote over the preset's own file and left no
    // copy or temporary file behind.
    EXPECT_EQ (userFiles(), juce::Array<juce::File> (file));
    EXPECT_EQ (idInFile (file), id);
    EXPECT_NEAR (parameterInFile (file, ParameterIds::globalVolume), 0.42, 1.0e-4);
    EXPECT_FALSE (edited());
    EXPECT_EQ (browser->getCurrentPreset().id, id);
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), id);

    // Settings of the session stay out of the file.
    const auto xml = readXml (file);
    ASSERT_NE (xml, nullptr);
    for (const auto* key : { PresetKeys::favoritePresetIds, ParameterIds::sidechainEnabled, StateKeys::sequencerLockedSteps,
                             StateKeys::sequencerShuffleBars, ParameterIds::globalBypass })
        EXPECT_FALSE (xml->hasAttribute (key)) << key;
}

TEST_F (PresetBrowserSavingGuiTest, SaveAsOfAFactoryPresetWritesANewUserPreset)
{
    const auto factoryId = browser->getCurrentPreset().id;
    clickHeaderButton (B::saveAs);

    EXPECT_EQ (dialogTitle(), "Save Preset");
    EXPECT_EQ (dialogMessage(), "Preset name:");
    ASSERT_NE (dialogField(), nullptr);
    EXPECT_EQ (dialogField()->getText(), "");
    typeName ("Fresh Start");
    GuiTest::snapshotAndWrite (*host, "dialog-save-preset");
    pressInDialog (juce::KeyPress::returnKey);

    // The new preset needs an id of its own. If it took over the factory id, a lookup by id could
    // no longer tell the two apart.
    const auto file = userFile ("Fresh Start");
    ASSERT_TRUE (file.existsAsFile());
    const auto id = idInFile (file);
    EXPECT_EQ (id.length(), 32);
    EXPECT_NE (id, factoryId);
    EXPECT_EQ (browser->getCurrentPreset().id, id);
    EXPECT_EQ (browser->getCurrentPreset().source, PresetSource::user);
    EXPECT_FALSE (edited());
    EXPECT_TRUE (browser->getHeaderButton (B::save).isEnabled());

    // Rename of a factory preset is a Save As too.
    ASSERT_TRUE (processor->loadPreset (browser->getAllPresets()[0]));
    browser->syncToProcessorPreset();
    clickHeaderButton (B::rename);
    EXPECT_FALSE (modal->isVisible()); // disabled for a factory preset
    // Enabling the button by hand lets the click reach its handler, which shows that the handler
    // itself turns to the Save dialog and does not depend on the disabled state. Escape then
    // leaves the single user file written above.
    browser->getHeaderButton (B::rename).setEnabled (true);
    clickHeaderButton (B::rename);
    EXPECT_EQ (dialogTitle(), "Save Preset");
    pressInDialog (juce::KeyPress::escapeKey);
    EXPECT_EQ (userFiles().size(), 1);
}

TEST_F (PresetBrowserSavingGuiTest, SaveAsUnderItsOwnNameAsksAndKeepsTheId)
{
    const auto id = loadNewUserPreset ("Mine");
    const auto file = userFile ("Mine");
    // The whole file is kept as text, so the cancelled attempt below is compared in full and not
    // just by id or volume.
    const auto bytesBefore = file.loadFileAsString();
    setParameterValue (ParameterIds::globalVolume, 0.25f);

    clickHeaderButton (B::saveAs);
    enterName ("Mine");
    EXPECT_EQ (dialogTitle(), "Overwrite Preset");
    EXPECT_EQ (dialogMessage(), "A preset named \"Mine\" already exists in \"User\". Replace it?");
    GuiTest::snapshotAndWrite (*host, "dialog-overwrite-preset");

    // Cancel: nothing written, nothing said.
    pressInDialog (juce::KeyPress::escapeKey);
    EXPECT_FALSE (modal->isVisible());
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);

    clickHeaderButton (B::saveAs);
    enterName ("Mine");
    // This Return answers the overwrite question; the one inside enterName submitted the name. The
    // volume of 0.25 set before the cancelled attempt is still in the processor and now reaches
    // the file, under the id it had.
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_FALSE (modal->isVisible());
    EXPECT_EQ (userFiles(), juce::Array<juce::File> (file));
    EXPECT_EQ (idInFile (file), id);
    EXPECT_NEAR (parameterInFile (file, ParameterIds::globalVolume), 0.25, 1.0e-4);
    EXPECT_EQ (browser->getCurrentPreset().id, id);
}

TEST_F (PresetBrowserSavingGuiTest, SaveAsUnderANewNameWritesANewIdAndNoTwoFilesShareOne)
{
    const auto id = loadNewUserPreset ("Origin");
    const auto originBytes = userFile ("Origin").loadFileAsString();

    for (const auto* name : { "Copy One", "Copy Two" })
    {
        clickHeaderButton (B::saveAs);
        enterName (name);
        EXPECT_FALSE (modal->isVisible()) << name;
        EXPECT_EQ (browser->getCurrentPreset().name, name);
    }

    // A typed name of 40 characters is cut to its first 30.
    const auto longName = juce::String ("Forty Characters Of Preset Name Exactly");
    ASSERT_EQ (longName.length(), 39);
    clickHeaderButton (B::saveAs);
    enterName (longName + "!");
    // The 39 characters plus "!" make 40, and the preset ends up with the first 30 of them.
    EXPECT_EQ (browser->getCurrentPreset().name, longName.substring (0, 30));

    std::set<juce::String> ids;
    for (const auto& file : userFiles())
        ids.insert (idInFile (file));
    // Origin, the two copies and the shortened name make four files. A set drops duplicates, so
    // two files sharing an id would leave three entries.
    EXPECT_EQ (ids.size(), 4u);
    EXPECT_EQ (ids.count (id), 1u);
    EXPECT_EQ (userFile ("Origin").loadFileAsString(), originBytes);
}

TEST_F (PresetBrowserSavingGuiTest, AFactoryNameIsReservedAndTheDialogComesBack)
{
    clickHeaderButton (B::saveAs);
    typeName ("default");
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_EQ (dialogTitle(), "Name Reserved");
    EXPECT_EQ (dialogMessage(), "That name belongs to a factory preset. Choose a different name.");
    GuiTest::snapshotAndWrite (*host, "dialog-name-reserved");

    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_EQ (dialogTitle(), "Save Preset");
    ASSERT_NE (dialogField(), nullptr);
    // The refused name is back in the field, so the user can correct it without typing it again.
    EXPECT_EQ (dialogField()->getText(), "default");

    // Escape on the alert reopens it too.
    pressInDialog (juce::KeyPress::returnKey);
    pressInDialog (juce::KeyPress::escapeKey);
    EXPECT_EQ (dialogTitle(), "Save Preset");
    pressInDialog (juce::KeyPress::escapeKey);

    EXPECT_FALSE (modal->isVisible());
    EXPECT_TRUE (userFiles().isEmpty());
}

TEST_F (PresetBrowserSavingGuiTest, NamesThatLookLikePathsStayInsideTheUserFolder)
{
    const juce::String names[] = {
        "../../Escaped",
        "a/b\\c",
        "..",
        "~/home",
        juce::String ("../") + juce::String::repeatedString ("x", 200),
    };

    for (const auto& name : names)
    {
        clickHeaderButton (B::saveAs);
        enterName (name);
        // A visible dialog here would mean that the name was refused or that it collided with an
        // earlier one and raised the overwrite question.
        EXPECT_FALSE (modal->isVisible()) << name;
        EXPECT_LE (browser->getCurrentPreset().name.length(), 30) << name;
        EXPECT_EQ (browser->getCurrentPreset().source, PresetSource::user) << name;
    }

    // The search starts at the data root and not at the user folder. A file written elsewhere
    // below the root fails the parent check, and one written outside the root makes the count fall
    // short of five.
    const auto files = presetFilesBelow (dataRoot->root());
    EXPECT_EQ (files.size(), (int) std::size (names));
    for (const auto& file : files)
    {
        EXPECT_EQ (file.getParentDirectory(), getUserPresetsFolder()) << file.getFullPathName();
        // 30 characters for the name plus 7 for ".preset".
        EXPECT_LE (file.getFileName().length(), 30 + 7) << file.getFullPathName();
    }
}

TEST_F (PresetBrowserSavingGuiTest, RenameThatOnlyChangesLetterCaseKeepsOneFile)
{
    const auto id = loadNewUserPreset ("quiet room");
    clickHeaderButton (B::rename);

    EXPECT_EQ (dialogTitle(), "Rename Preset");
    EXPECT_EQ (dialogMessage(), "New preset name:");
    ASSERT_NE (dialogField(), nullptr);
    EXPECT_EQ (dialogField()->getText(), "quiet room");
    GuiTest::snapshotAndWrite (*host, "dialog-rename-preset");
    enterName ("Quiet Room");

    EXPECT_FALSE (modal->isVisible());
    // On a file system that ignores letter case, "quiet room" and "Quiet Room" are the same file,
    // so removing the old path after writing the new one would delete the preset. On one that
    // respects case, leaving the old path would give two files. One file with the old id rules out
    // both.
    const auto files = userFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (idInFile (files[0]), id);
    EXPECT_EQ (browser->getCurrentPreset().name, "Quiet Room");
    EXPECT_EQ (browser->getCurrentPreset().id, id);

    // The same name, or a cancelled dialog, changes nothing.
    const auto bytes = files[0].loadFileAsString();
    // First the unchanged name is submitted, then the dialog is opened again and cancelled.
    // Neither may write, so the paths and the file's text are compared.
    clickHeaderButton (B::rename);
    enterName ("Quiet Room");
    clickHeaderButton (B::rename);
    pressInDialog (juce::KeyPress::escapeKey);
    EXPECT_EQ (userFiles(), files);
    EXPECT_EQ (files[0].loadFileAsString(), bytes);
}

TEST_F (PresetBrowserSavingGuiTest, RenameOntoAnotherPresetAsksReplacesItAndRemovesTheOldFile)
{
    const auto targetId = saveUserPreset ("Target");
    const auto id = loadNewUserPreset ("Source");
    ASSERT_TRUE (processor->getPresetManager().setFavorite (id, true));
    // The change is made after loading and not saved. Finding 0.6 in the target file later shows
    // that the rename writes the current state and does not merely move the old file.
    setParameterValue (ParameterIds::globalVolume, 0.6f);

    clickHeaderButton (B::rename);
    enterName ("Target");
    EXPECT_EQ (dialogTitle(), "Overwrite Preset");
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_FALSE (modal->isVisible());
    EXPECT_EQ (userFiles(), juce::Array<juce::File> (userFile ("Target")));
    // The replaced preset's id survives and the renamed preset's id disappears, so whatever refers
    // to the target by id still finds a preset.
    EXPECT_EQ (idInFile (userFile ("Target")), targetId);
    EXPECT_NEAR (parameterInFile (userFile ("Target"), ParameterIds::globalVolume), 0.6, 1.0e-4);
    EXPECT_EQ (browser->getCurrentPreset().id, targetId);
    EXPECT_EQ (rowOf (id), -1);
    EXPECT_GE (rowOf (targetId), 0);
}

TEST_F (PresetBrowserSavingGuiTest, DeleteRemovesTheFileLoadsTheDefaultAndTheRowGoes)
{
    const auto id = loadNewUserPreset ("Doomed");
    ASSERT_TRUE (processor->getPresetManager().setFavorite (id, true));
    const auto file = userFile ("Doomed");

    clickHeaderButton (B::remove);
    EXPECT_EQ (dialogTitle(), "Delete Preset");
    EXPECT_EQ (dialogMessage(), "Delete user preset \"Doomed\"?");
    GuiTest::snapshotAndWrite (*host, "dialog-delete-preset");
    pressInDialog (juce::KeyPress::escapeKey);
    EXPECT_TRUE (file.existsAsFile());

    // Loading and the cancelled delete may have raised the count already. Starting from zero ties
    // the expected single notification to the confirmed delete.
    libraryChanges = 0;
    clickHeaderButton (B::remove);
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_FALSE (file.existsAsFile());
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), defaultId);
    EXPECT_EQ (browser->getCurrentPreset().id, defaultId);
    EXPECT_EQ (rowOf (id), -1);
    EXPECT_EQ (libraryChanges, 1);
    // The star stays in the file, matching nothing.
    EXPECT_TRUE (getFavoritesFile().loadFileAsString().contains (id));
}

TEST_F (PresetBrowserSavingGuiTest, AfterADeleteTheRowGoesAlsoWhenTheDefaultCannotBeLoaded)
{
    // The replacement browser comes without the callback attached in SetUp. Without the next line
    // the final check for zero changes would pass whatever the browser did.
    installBrowser (std::make_unique<DefaultLoadFailsBrowser> (*processor));
    browser->onPatternLibraryChanged = [this] { ++libraryChanges; };
    const auto id = loadNewUserPreset ("Doomed Too");

    libraryChanges = 0;
    clickHeaderButton (B::remove);
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_FALSE (userFile ("Doomed Too").existsAsFile());
    EXPECT_EQ (rowOf (id), -1);
    // The full list is searched as well as the row, so a deleted entry that is merely not shown
    // would still be noticed.
    for (const auto& entry : browser->getAllPresets())
        EXPECT_NE (entry.id, id);
    EXPECT_FALSE (browser->hasCurrentPreset.load());
    EXPECT_FALSE (browser->getHeaderButton (B::remove).isEnabled());
    EXPECT_FALSE (modal->isVisible());
    // The normal delete reports one library change; here, where the default could not be loaded,
    // none is expected.
    EXPECT_EQ (libraryChanges, 0);
}

TEST_F (PresetBrowserSavingGuiTest, PackPresetsSaveAsUserPresetsAndDeleteNamesThePack)
{
    auto state = processor->createStateTree();
    state.setProperty (PresetKeys::presetId, "pack-id-1", nullptr);
    ASSERT_TRUE (processor->getPresetManager().savePresetToPack ("Packed", "Deep/Room", state));
    browser->reloadPresetList();
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    const auto row = rowOf ("pack-id-1");
    ASSERT_GE (row, 0);
    clickRow (row, RowSpot::name);
    settle();
    ASSERT_EQ (browser->getCurrentPreset().source, PresetSource::pack);

    clickHeaderButton (B::remove);
    EXPECT_EQ (dialogMessage(), "Delete pack preset \"Packed\"?");
    pressInDialog (juce::KeyPress::escapeKey);

    // A name as long as a file may make it is cut in the question, which
    // then opens at once.
    const auto longName = "Long " + juce::String::repeatedString ("x", 500000);
    // The same state tree is used again with a different id. Both pack presets are looked up by id
    // below, so they must not share one.
    state.setProperty (PresetKeys::presetId, "pack-id-2", nullptr);
    ASSERT_TRUE (processor->getPresetManager().savePresetToPack (longName, "Deep/Room", state));
    browser->reloadPresetList();
    clickRow (rowOf ("pack-id-2"), RowSpot::name);
    settle();
    ASSERT_EQ (browser->getCurrentPreset().name, longName);
    // Clicking the button is timed because laying out half a million characters in a dialog could
    // stall the interface. The expected text keeps the first 100 characters, which are "Long " and
    // 95 of the x's, followed by three dots.
    EXPECT_LT (secondsToRun ([&] { clickHeaderButton (B::remove); }), hostileInputSeconds);
    EXPECT_EQ (dialogMessage(), "Delete pack preset \"" + longName.substring (0, 100) + "...\"?");
    pressInDialog (juce::KeyPress::escapeKey);
    // The short preset has to be current again, or the Save below would work on the one with the
    // very long name.
    clickRow (rowOf ("pack-id-1"), RowSpot::name);
    settle();

    // Save asks for a name and writes a user preset with the pack preset's id.
    clickHeaderButton (B::save);
    EXPECT_EQ (dialogTitle(), "Save Preset");
    enterName ("Unpacked");
    EXPECT_EQ (idInFile (userFile ("Unpacked")), "pack-id-1");
    // Saving made a user copy, so the pack file has to be still in place.
    EXPECT_TRUE (processor->getPresetManager().getPresetFile ("Packed", "Deep/Room").existsAsFile());
    EXPECT_EQ (browser->getCurrentPreset().source, PresetSource::user);
}

// Writes that fail say so and leave what was saved as it was.
TEST_F (PresetBrowserSavingGuiTest, AFolderThatRefusesWritesShowsTheFailuresAndKeepsTheOldFile)
{
    const auto id = loadNewUserPreset ("Guarded");
    const auto file = userFile ("Guarded");
    const auto bytesBefore = file.loadFileAsString();
    setParameterValue (ParameterIds::globalVolume, 0.2f);

    // The folder is locked only after the preset and its reference text exist, because creating
    // them needs write access. Where the folder accepts writes all the same, the failures cannot
    // be provoked and the test is skipped.
    ReadOnlyFolder readOnly (getUserPresetsFolder());
    if (! readOnly.refusesWrites())
        GTEST_SKIP() << ReadOnlyFolder::skipReason;

    clickHeaderButton (B::save);
    EXPECT_EQ (dialogTitle(), "Save Failed");
    EXPECT_EQ (dialogMessage(), "Could not save the preset. Check file permissions and try again.");
    GuiTest::snapshotAndWrite (*host, "dialog-save-failed");
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_EQ (browser->getCurrentPreset().id, id);

    clickHeaderButton (B::rename);
    enterName ("Moved");
    EXPECT_EQ (dialogTitle(), "Rename Failed");
    EXPECT_EQ (dialogMessage(), "Could not rename the preset. Check file permissions and try again.");
    pressInDialog (juce::KeyPress::returnKey);

    clickHeaderButton (B::remove);
    // Answers the delete question. The failure alert follows it and needs a Return of its own, or
    // it would still be open when the test ends.
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_EQ (dialogTitle(), "Delete Failed");
    EXPECT_EQ (dialogMessage(), "Could not delete the preset. Check file permissions and try again.");
    pressInDialog (juce::KeyPress::returnKey);

    EXPECT_EQ (userFiles(), juce::Array<juce::File> (file));
    EXPECT_EQ (file.loadFileAsString(), bytesBefore);
    EXPECT_EQ (browser->getCurrentPreset().id, id);
    EXPECT_GE (rowOf (id), 0);
}

// The first Save from a pack preset keeps the pack preset's id; a second one
// would make a user preset that stands for the first, so it gets its own.
TEST_F (PresetBrowserSavingGuiTest, ASecondSaveFromAPackPresetGetsItsOwnId)
{
    const auto packFile = savePackPreset ("Packed", "Deep/Room", "pack-id-1");

    for (const auto* name : { "Alpha", "Beta" })
    {
        // A save makes the new user preset current, so the pack preset has to be loaded again
        // before the second round. Otherwise the second Save would write to Alpha at once without
        // asking for a name.
        loadFile (packFile);
        clickHeaderButton (B::save);
        ASSERT_EQ (dialogTitle(), "Save Preset");
        enterName (name);
        EXPECT_FALSE (modal->isVisible()) << name;

        // After the first round Alpha and the pack preset both carry "pack-id-1". A sync that went
        // by id alone could switch the browser back to the pack preset, so the name and file are
        // checked after it.
        browser->syncToProcessorPreset(); // as the editor's poll does
        EXPECT_EQ (browser->getCurrentPresetDisplayName(), name);
        EXPECT_EQ (browser->getCurrentPreset().file, userFile (name).getFullPathName());
    }

    EXPECT_EQ (idInFile (userFile ("Alpha")), "pack-id-1");
    EXPECT_NE (idInFile (userFile ("Beta")), "pack-id-1");
    EXPECT_FALSE (idInFile (userFile ("Beta")).isEmpty());
    EXPECT_EQ (idInFile (packFile), "pack-id-1");
}

// Of two user presets that share an id (a copy made in a file manager), Save
// writes the current one only, and a rename gives it an id of its own.
TEST_F (PresetBrowserSavingGuiTest, SaveAndRenameOfOneOfTwoPresetsSharingAnIdLeaveTheOtherAlone)
{
    const auto alphaId = saveUserPreset ("Alpha");
    // A plain file copy carries over the id and also the stored name, so path is what tells the
    // two presets apart.
    ASSERT_TRUE (userFile ("Alpha").copyFileTo (getUserPresetsFolder().getChildFile ("Alpha copy.preset")));
    const auto copy = getUserPresetsFolder().getChildFile ("Alpha copy.preset");
    const auto alphaBytes = userFile ("Alpha").loadFileAsString();
    browser->reloadPresetList();

    loadFile (copy);
    setParameterValue (ParameterIds::globalVolume, 0.3f);
    // The processor's id matches both files at this point. The browser has to stay on the copy, or
    // the Save below would write to Alpha.
    browser->syncToProcessorPreset(); // as the editor's poll does
    EXPECT_EQ (browser->getCurrentPreset().file, copy.getFullPathName());

    clickHeaderButton (B::save);
    EXPECT_FALSE (modal->isVisible());
    EXPECT_EQ (userFile ("Alpha").loadFileAsString(), alphaBytes);
    EXPECT_NEAR (parameterInFile (copy, ParameterIds::globalVolume), 0.3, 1.0e-4);
    EXPECT_EQ (idInFile (copy), alphaId);

    clickHeaderButton (B::rename);
    enterName ("Gamma");
    EXPECT_FALSE (modal->isVisible());
    EXPECT_FALSE (copy.exists());
    EXPECT_EQ (userFile ("Alpha").loadFileAsString(), alphaBytes);
    EXPECT_NE (idInFile (userFile ("Gamma")), alphaId);
    EXPECT_EQ (browser->getCurrentPreset().file, userFile ("Gamma").getFullPathName());
}

// A preset whose stored name is far longer than a typed one may be (a file
// from elsewhere) is saved into its own file and keeps its name.
TEST_F (PresetBrowserSavingGuiTest, SaveOfAPresetWithAVeryLongStoredNameWritesItsOwnFile)
{
    // Both names take 300 bytes in UTF-8: 300 one-byte letters, and 100 characters of three bytes
    // each. That is more than the 255 many file systems allow for a file name, so neither could
    // serve as one, and the second shows that counting characters would not reveal it.
    const juce::String longNames[] = { juce::String::repeatedString ("n", 300),
                                       juce::String::repeatedString (juce::String::fromUTF8 ("\xe2\x82\xac"), 100) };

    for (const auto& longName : longNames)
    {
        const auto id = saveUserPreset ("Long");
        const auto file = userFile ("Long");
        auto xml = juce::XmlDocument::parse (file);
        ASSERT_NE (xml, nullptr);
        // Just the stored name changes; the file is still called after "Long". A Save that built
        // its path from the stored name would miss this file.
        xml->setAttribute (PresetKeys::presetName, longName);
        ASSERT_TRUE (xml->writeTo (file));
        browser->reloadPresetList();

        loadFile (file);
        ASSERT_EQ (browser->getCurrentPreset().name, longName);
        setParameterValue (ParameterIds::globalVolume, 0.25f);

        clickHeaderButton (B::save);
        EXPECT_FALSE (modal->isVisible()) << dialogTitle();
        EXPECT_EQ (userFiles(), juce::Array<juce::File> (file));
        EXPECT_EQ (idInFile (file), id);
        EXPECT_EQ (readXml (file)->getStringAttribute (PresetKeys::presetName), longName);
        EXPECT_NEAR (parameterInFile (file, ParameterIds::globalVolume), 0.25, 1.0e-4);
        EXPECT_EQ (browser->getCurrentPreset().name, longName);
        EXPECT_FALSE (browser->currentPresetEdited.load());

        // The next round expects exactly one file in the user folder and saves under "Long" again,
        // so this one has to go.
        ASSERT_TRUE (file.deleteFile());
        browser->reloadPresetList();
    }
}

// A pack folder copied in by hand keeps its name through a rename: the new
// file goes into the same folder, whatever the sanitiser would make of it.
TEST_F (PresetBrowserSavingGuiTest, RenameInAHandMadePackFolderStaysInThatFolder)
{
    int number = 0;
    for (const juce::String onDisk : { "Jazz.", "Lo-Fi: Vol 1/.Late " })
    {
        auto folder = getPacksFolder();
        // The folders are made piece by piece with their exact names: "Jazz." is one folder,
        // "Lo-Fi: Vol 1/.Late " is two, the second inside the first. Going through the preset
        // manager here could alter the names the test is about.
        for (const auto& piece : juce::StringArray::fromTokens (onDisk, "/", {}))
            folder = folder.getChildFile (piece);
        ASSERT_TRUE (folder.createDirectory());

        // The number is raised here and then read for the id, so the first round has "Blue 1" with
        // "hand-made-1" and the second "Blue 2" with "hand-made-2".
        const auto name = "Blue " + juce::String (++number);
        const auto file = savePackPreset (name, onDisk, "hand-made-" + juce::String (number));
        // Makes sure the preset was saved into the hand-made folder in the first place; otherwise
        // the rename below would prove nothing about it.
        ASSERT_EQ (file, folder.getChildFile (name + ".preset"));
        loadFile (file);
        EXPECT_EQ (browser->getCurrentPreset().pack, onDisk);

        clickHeaderButton (B::rename);
        enterName (name + " Note");
        EXPECT_FALSE (modal->isVisible()) << onDisk;
        EXPECT_FALSE (file.exists()) << onDisk;
        EXPECT_TRUE (folder.getChildFile (name + " Note.preset").existsAsFile()) << onDisk;
        EXPECT_EQ (browser->getCurrentPreset().pack, onDisk);
    }

    // These are the folders that would appear if a pack name were cleaned up on the way: the final
    // dot dropped, the colon turned into an underscore.
    EXPECT_FALSE (getPacksFolder().getChildFile ("Jazz").exists());
    EXPECT_FALSE (getPacksFolder().getChildFile ("Lo-Fi_ Vol 1").exists());
}
