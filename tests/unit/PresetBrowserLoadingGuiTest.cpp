#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"
#include "ProcessorRender.h"
#include "ReadOnlyFolder.h"

#include "Presets/PresetFolders.h"
#include "Presets/PresetScanCache.h"
#include "Shared/ParameterIds.h"

#include <fstream>
#include <set>

namespace
{
    const juce::String defaultId ("factory.default");

    // "Preset 00000" to the last, ids "user.0" and on, each in the file of its
    // name: a library whose first listing takes a while.
    void writeUserLibrary (int count)
    {
        const auto folder = getUserPresetsFolder();
        ASSERT_TRUE (folder.createDirectory().wasOk());
        for (int i = 0; i < count; ++i)
        {
            const auto name = "Preset " + juce::String (i).paddedLeft ('0', 5);
            std::ofstream (folder.getChildFile (name + ".preset").getFullPathName().toStdString())
                << "<PARAMETERS presetId=\"user." << i << "\" presetPack=\"User\" presetName=\"" << name << "\"/>";
        }
    }
}

class PresetBrowserLoadingGuiTest : public PresetBrowserFixture
{
protected:
    using B = PresetBrowser::HeaderButton;

    void SetUp() override
    {
        PresetBrowserFixture::SetUp();
        browser->onPatternLibraryChanged = [this] { ++libraryChanges; };
    }

    juce::String currentId() const { return processor->getPresetManager().getCurrentId(); }
    bool edited() const { return browser->currentPresetEdited.load(); }

    void makeEdited()
    {
        setParameterValue (ParameterIds::globalVolume, 0.37f);
        browser->refreshFromProcessorState();
        ASSERT_TRUE (edited());
    }

    int allIndexOf (const juce::String& id) const
    {
        const auto& all = browser->getAllPresets();
        for (int i = 0; i < all.size(); ++i)
            if (all[i].id == id)
                return i;
        return -1;
    }

    // A visible row that is neither the current preset nor the default.
    int otherRow() const
    {
        const auto& rows = browser->getVisiblePresets();
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].id != defaultId && row != browser->getCurrentRow())
                return row;
        return -1;
    }

    // Two user presets that share one id, as a copy in a file manager or two
    // saves from one pack preset made them; the User tab showing.
    struct Twins { juce::File alpha, beta; };
    Twins makeTwins (const juce::String& id)
    {
        auto state = processor->createStateTree();
        state.setProperty (PresetKeys::presetId, id, nullptr);
        auto& store = processor->getPresetManager();
        EXPECT_TRUE (store.saveUserPreset ("Alpha", state));
        EXPECT_TRUE (store.saveUserPreset ("Beta", state));
        browser->reloadPresetList();
        GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
        return { store.getPresetFile ("Alpha", "User"), store.getPresetFile ("Beta", "User") };
    }

    int rowOfFile (const juce::File& file) const
    {
        const auto& rows = browser->getVisiblePresets();
        for (int row = 0; row < rows.size(); ++row)
            if (rows.getReference (row).file == file.getFullPathName())
                return row;
        return -1;
    }

    void clickFile (const juce::File& file)
    {
        const auto row = rowOfFile (file);
        ASSERT_GE (row, 0) << file.getFullPathName();
        clickRow (row, RowSpot::name);
        settle();
    }

    juce::String currentName() const { return processor->getPresetManager().getCurrentName(); }

    int libraryChanges = 0;
};

TEST_F (PresetBrowserLoadingGuiTest, OnlyTheLastOfQuickLoadsRebaselinesAndAGoneBrowserIgnoresItsCall)
{
    const auto start = allIndexOf (currentId());
    const auto n = browser->getAllPresets().size();
    ASSERT_GE (start, 0);

    browser->loadAdjacentPreset (+1);
    browser->loadAdjacentPreset (+1);
    EXPECT_EQ (libraryChanges, 0); // settled one turn of the loop later
    settle();

    EXPECT_EQ (libraryChanges, 1);
    EXPECT_EQ (currentId(), browser->getAllPresets()[(start + 2) % n].id);
    EXPECT_FALSE (edited());
    makeEdited();

    // The posted call finds the browser gone and does nothing.
    auto calls = std::make_shared<int> (0);
    browser->onPatternLibraryChanged = [calls] { ++*calls; };
    browser->onPresetStateChanged = [calls] { ++*calls; };
    browser->adoptLiveStateAsBaseline = true;
    browser->loadDefaultPreset();
    pressInDialog (juce::KeyPress::returnKey);
    ASSERT_EQ (currentId(), defaultId);
    *calls = 0;
    browser.reset();
    settle();
    EXPECT_EQ (*calls, 0);
}

TEST_F (PresetBrowserLoadingGuiTest, PreviousAndNextWrapAndWalkEveryPresetWhateverTheTab)
{
    const auto userId = saveUserPreset ("Walk End");
    browser->reloadPresetList();
    const auto all = browser->getAllPresets();
    const auto n = all.size();
    ASSERT_EQ (all.getLast().id, userId);

    // The Favorites tab shows one row; the walk still covers every preset.
    ASSERT_TRUE (processor->getPresetManager().setFavorite (all[5].id, true));
    GuiTest::click (browser->getSourceSwitch(), { 140.0f, 14.0f });
    ASSERT_EQ (browser->getVisiblePresets().size(), 1);

    ASSERT_TRUE (processor->loadPreset (all[0]));
    browser->syncToProcessorPreset();

    browser->loadAdjacentPreset (-1);
    EXPECT_EQ (currentId(), userId);
    browser->loadAdjacentPreset (+1);
    EXPECT_EQ (currentId(), all[0].id);
    browser->loadAdjacentPreset (0); // counts as back
    EXPECT_EQ (currentId(), userId);

    juce::StringArray walked;
    for (int i = 0; i < n; ++i)
    {
        browser->loadAdjacentPreset (+1);
        walked.add (currentId());
    }

    juce::StringArray expected;
    for (int i = 0; i < n; ++i)
        expected.add (all[i].id);
    EXPECT_EQ (walked, expected);
    settle();
    EXPECT_FALSE (edited());
}

TEST_F (PresetBrowserLoadingGuiTest, WithNoCurrentPresetPreviousLoadsTheLastAndNextTheFirst)
{
    const auto& all = browser->getAllPresets();
    auto& store = processor->getPresetManager();

    for (const int direction : { -1, +1 })
    {
        store.setCurrentPreset ({}, PresetSource::user, -1, {}, {});
        browser->syncToProcessorPreset();
        ASSERT_FALSE (browser->hasCurrentPreset.load());
        ASSERT_EQ (browser->getKeyboardRow(), -1);

        browser->loadAdjacentPreset (direction);
        EXPECT_EQ (currentId(), direction < 0 ? all.getLast().id : all.getFirst().id) << direction;
        EXPECT_TRUE (browser->hasCurrentPreset.load());
    }
}

TEST_F (PresetBrowserLoadingGuiTest, RandomNeverDrawsTheCurrentOrTheDefaultPreset)
{
    std::set<juce::String> drawn;

    for (int i = 0; i < 60; ++i)
    {
        const auto before = currentId();
        clickHeaderButton (B::random);
        const auto now = currentId();

        ASSERT_NE (now, before) << i;
        ASSERT_NE (now, defaultId) << i;
        ASSERT_EQ (processor->getPresetManager().getCurrentSource(), PresetSource::factory);
        ASSERT_EQ (browser->getCurrentPreset().id, now);
        drawn.insert (now);
    }

    // 60 draws among 51 presets: far more than a handful of different ones.
    EXPECT_GT (drawn.size(), 20u);
}

TEST_F (PresetBrowserLoadingGuiTest, RandomAndInitAskFirstAndACancelClearsTheAdoptFlag)
{
    makeEdited();
    const auto before = currentId();
    const auto revision = processor->getLibraryRevision();

    browser->adoptLiveStateAsBaseline = true;
    browser->loadDefaultPreset();
    EXPECT_EQ (dialogTitle(), "Unsaved Changes");
    EXPECT_EQ (dialogMessage(), "Current preset has unsaved changes. Load the new preset and discard changes?");
    pressInDialog (juce::KeyPress::escapeKey);

    EXPECT_FALSE (browser->adoptLiveStateAsBaseline);
    EXPECT_EQ (currentId(), before);
    EXPECT_EQ (processor->getLibraryRevision(), revision);
    EXPECT_TRUE (edited());

    clickHeaderButton (B::random);
    EXPECT_EQ (dialogTitle(), "Unsaved Changes");
    pressInDialog (juce::KeyPress::escapeKey);
    EXPECT_EQ (currentId(), before);

    // OK on Init: the default preset, and what it runs counts as unedited.
    browser->adoptLiveStateAsBaseline = true;
    browser->loadDefaultPreset();
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_EQ (currentId(), defaultId);
    EXPECT_FALSE (browser->adoptLiveStateAsBaseline);
    EXPECT_FALSE (edited());
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());
}

TEST_F (PresetBrowserLoadingGuiTest, TheCurrentUneditedPresetTakesTheShortcut)
{
    int closed = 0;
    browser->onClose = [&] { ++closed; };
    const auto row = browser->getCurrentRow();
    ASSERT_GE (row, 0);
    const auto revision = processor->getLibraryRevision();

    clickRow (row, RowSpot::name);
    settle();
    EXPECT_EQ (processor->getLibraryRevision(), revision);
    EXPECT_EQ (libraryChanges, 0);
    EXPECT_EQ (closed, 0);

    clickRow (row, RowSpot::name, 2);
    settle();
    EXPECT_EQ (processor->getLibraryRevision(), revision);
    EXPECT_EQ (closed, 1);

    // Edited, the same row asks, and OK loads the stored preset again.
    makeEdited();
    clickRow (row, RowSpot::name);
    EXPECT_EQ (dialogTitle(), "Unsaved Changes");
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_EQ (processor->getLibraryRevision(), revision + 1);
    EXPECT_FALSE (edited());
    EXPECT_NEAR (processor->getParameterState().getParameter (ParameterIds::globalVolume)->getValue(), 1.0f, 1.0e-6f);
}

TEST_F (PresetBrowserLoadingGuiTest, AFailedLoadAlertsAndDropsTheVanishedRow)
{
    const auto id = saveUserPreset ("Vanishing");
    browser->reloadPresetList();
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    const auto row = rowOf (id);
    ASSERT_GE (row, 0);
    const auto before = currentId();

    ASSERT_TRUE (processor->getPresetManager().getPresetFile ("Vanishing", "User").deleteFile());
    clickRow (row, RowSpot::name);
    settle();

    EXPECT_EQ (dialogTitle(), "Load Failed");
    EXPECT_EQ (dialogMessage(), "The preset could not be loaded. The file may be missing or unreadable.");
    GuiTest::snapshotAndWrite (*host, "dialog-load-failed");
    // The folders are walked again on the list loader's thread.
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return rowOf (id) == -1; }, 10000));
    EXPECT_EQ (currentId(), before);
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_FALSE (modal->isVisible());
}

TEST_F (PresetBrowserLoadingGuiTest, LabelTextsFollowTheCurrentPreset)
{
    const auto name = browser->getCurrentPreset().name;
    EXPECT_EQ (browser->getCurrentSourceName(), "Factory");
    EXPECT_EQ (browser->getCurrentPresetDisplayName(), name);
    EXPECT_FALSE (browser->isCurrentPresetFavorite());

    clickRow (browser->getCurrentRow(), RowSpot::star);
    EXPECT_TRUE (browser->isCurrentPresetFavorite());

    makeEdited();
    EXPECT_EQ (browser->getCurrentPresetDisplayName(), name + " (edited)");

    setParameterValue (ParameterIds::globalVolume, 1.0f);
    browser->refreshFromProcessorState();
    loadNewUserPreset ("Label Me");
    EXPECT_EQ (browser->getCurrentSourceName(), "User");
    EXPECT_EQ (browser->getCurrentPresetDisplayName(), "Label Me");

    processor->getPresetManager().setCurrentPreset ({}, PresetSource::user, -1, {}, {});
    browser->syncToProcessorPreset();
    EXPECT_EQ (browser->getCurrentSourceName(), "");
    EXPECT_EQ (browser->getCurrentPresetDisplayName(), "");
    EXPECT_FALSE (browser->isCurrentPresetFavorite());
}

// What plays after a load from the browser is what the processor plays after
// loading that preset itself.
TEST_F (PresetBrowserLoadingGuiTest, RenderedAudioAfterALoadIsThePresets)
{
    constexpr int numSamples = 96000; // one bar at 120 BPM
    const auto initialRender = [] { TrellumAudioProcessor fresh; return renderNoiseFromStart (fresh, numSamples); }();

    const auto referenceRender = [] (const PresetInfo& entry)
    {
        TrellumAudioProcessor reference;
        EXPECT_TRUE (reference.loadPreset (entry));
        return renderNoiseFromStart (reference, numSamples);
    };

    // A gate preset of the factory.
    int gateRow = -1;
    for (int row = 0; row < browser->getVisiblePresets().size() && gateRow < 0; ++row)
        if (browser->getVisiblePresets()[row].type == "Gate" && row != browser->getCurrentRow())
            gateRow = row;
    ASSERT_GE (gateRow, 0);

    const auto factoryEntry = browser->getVisiblePresets()[gateRow];
    clickRow (gateRow, RowSpot::name);
    settle();
    ASSERT_EQ (currentId(), factoryEntry.id);

    const auto factoryRender = renderNoiseFromStart (*processor, numSamples);
    EXPECT_LT (maxAbsDifference (factoryRender, referenceRender (factoryEntry)), 1.0e-6f);
    EXPECT_GT (maxAbsDifference (factoryRender, initialRender), 0.05f);

    // A user preset saved with a lower mix, loaded after another preset.
    setParameterValue (ParameterIds::globalVolume, 0.3f);
    const auto userId = saveUserPreset ("Half Mix");
    clickHeaderButton (B::random);
    if (modal->isVisible())
        pressInDialog (juce::KeyPress::returnKey);
    ASSERT_NE (currentId(), userId);

    browser->reloadPresetList();
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    const auto userRow = rowOf (userId);
    ASSERT_GE (userRow, 0);
    const auto userEntry = browser->getVisiblePresets()[userRow];
    clickRow (userRow, RowSpot::name);
    if (modal->isVisible())
        pressInDialog (juce::KeyPress::returnKey);
    settle();
    ASSERT_EQ (currentId(), userId);

    const auto userRender = renderNoiseFromStart (*processor, numSamples);
    EXPECT_LT (maxAbsDifference (userRender, referenceRender (userEntry)), 1.0e-6f);
    EXPECT_GT (maxAbsDifference (userRender, factoryRender), 0.05f);
}

TEST_F (PresetBrowserLoadingGuiTest, StarsSurviveANewInstanceAndTheFileIsWhole)
{
    const auto row = otherRow();
    ASSERT_GE (row, 0);
    const auto id = browser->getVisiblePresets()[row].id;

    const auto favouriteInNewInstance = [&id]
    {
        TrellumAudioProcessor other;
        return other.getPresetManager().isFavorite (id);
    };
    const auto fileIds = []
    {
        const auto json = juce::JSON::parse (getFavoritesFile().loadFileAsString());
        juce::StringArray ids;
        if (auto* array = json.getProperty ("ids", {}).getArray())
            for (const auto& v : *array)
                ids.add (v.toString());
        return ids;
    };

    clickRow (row, RowSpot::star);
    EXPECT_TRUE (favouriteInNewInstance());
    EXPECT_EQ (fileIds(), juce::StringArray (id));

    clickRow (row, RowSpot::star);
    EXPECT_FALSE (favouriteInNewInstance());
    EXPECT_TRUE (fileIds().isEmpty());
    EXPECT_FALSE (modal->isVisible());
}

TEST_F (PresetBrowserLoadingGuiTest, AStarThatCannotBeWrittenIsNotToggledAndAlerts)
{
    const auto starred = otherRow();
    ASSERT_GE (starred, 0);
    const auto starredId = browser->getVisiblePresets()[starred].id;
    clickRow (starred, RowSpot::star);
    ASSERT_TRUE (processor->getPresetManager().isFavorite (starredId));
    const auto fileBefore = getFavoritesFile().loadFileAsString();

    int plain = -1;
    for (int row = 0; row < browser->getVisiblePresets().size() && plain < 0; ++row)
        if (row != starred && row != browser->getCurrentRow() && browser->getVisiblePresets()[row].id != defaultId)
            plain = row;
    const auto plainId = browser->getVisiblePresets()[plain].id;

    ReadOnlyFolder readOnly (getDataFolder());
    if (! readOnly.refusesWrites())
        GTEST_SKIP() << ReadOnlyFolder::skipReason;

    clickRow (plain, RowSpot::star);
    EXPECT_FALSE (processor->getPresetManager().isFavorite (plainId));
    EXPECT_EQ (dialogTitle(), "Favorites Not Saved");
    EXPECT_EQ (dialogMessage(), "Could not save the favorites. Check file permissions and try again.");
    GuiTest::snapshotAndWrite (*host, "dialog-favorites-not-saved");
    pressInDialog (juce::KeyPress::returnKey);

    // The row's star is drawn as it was: grey, not the favourite's yellow.
    juce::Image rowImage (juce::Image::ARGB, 541, 32, true);
    {
        juce::Graphics g (rowImage);
        browser->paintListBoxItem (plain, g, 541, 32, false);
    }
    const auto yellow = GuiTest::boundsOfPixels (rowImage.getClippedImage ({ 541 - 284, 8, 16, 16 }),
                                                 [] (juce::Colour c) { return GuiTest::nearColour (c, juce::Colour (0xfffbbf24), 40); });
    EXPECT_TRUE (yellow.isEmpty());

    // Un-starring on the Favorites tab fails the same way: the row stays.
    GuiTest::click (browser->getSourceSwitch(), { 140.0f, 14.0f });
    ASSERT_EQ (rowOf (starredId), 0);
    clickRow (0, RowSpot::star);
    EXPECT_TRUE (processor->getPresetManager().isFavorite (starredId));
    EXPECT_EQ (rowOf (starredId), 0);
    EXPECT_EQ (dialogTitle(), "Favorites Not Saved");

    EXPECT_EQ (getFavoritesFile().loadFileAsString(), fileBefore);
    EXPECT_EQ (getDataFolder().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// Presets that share an id are still two presets: the list, the label, a click
// and Next tell them apart by their files.
TEST_F (PresetBrowserLoadingGuiTest, PresetsSharingAnIdAreToldApartByTheirFiles)
{
    const juce::String id ("shared-id");
    const auto twins = makeTwins (id);

    clickFile (twins.beta);
    browser->syncToProcessorPreset(); // as the editor's poll does
    EXPECT_EQ (browser->getCurrentPresetDisplayName(), "Beta");
    EXPECT_EQ (browser->getCurrentPreset().file, twins.beta.getFullPathName());
    EXPECT_EQ (browser->getCurrentRow(), rowOfFile (twins.beta));

    // A click on the twin loads it rather than taking the shortcut.
    const auto revision = processor->getLibraryRevision();
    clickFile (twins.alpha);
    EXPECT_EQ (processor->getLibraryRevision(), revision + 1);
    EXPECT_EQ (currentName(), "Alpha");
    EXPECT_EQ (browser->getCurrentPresetDisplayName(), "Alpha");
    EXPECT_EQ (browser->getCurrentRow(), rowOfFile (twins.alpha));

    // Next walks from one to the other and on past the pair.
    browser->loadAdjacentPreset (+1);
    EXPECT_EQ (currentName(), "Beta");
    browser->loadAdjacentPreset (+1);
    EXPECT_NE (processor->getPresetManager().getCurrentId(), id);
    browser->loadAdjacentPreset (-1);
    EXPECT_EQ (currentName(), "Beta");
    browser->loadAdjacentPreset (-1);
    EXPECT_EQ (currentName(), "Alpha");
}

// A project names the preset it ran by id, name and position: restoring it
// finds that one of the presets sharing the id.
TEST_F (PresetBrowserLoadingGuiTest, ARestoredStateFindsTheTwinItRan)
{
    const auto twins = makeTwins ("shared-id");

    for (const auto* name : { "Beta", "Alpha" })
    {
        clickFile (juce::String (name) == "Beta" ? twins.beta : twins.alpha);
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);

        clickFile (juce::String (name) == "Beta" ? twins.alpha : twins.beta);
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (currentName(), name);

        browser->syncToProcessorPreset();
        EXPECT_EQ (browser->getCurrentPresetDisplayName(), name);
    }
}

// The browser starts with the factory presets alone and takes the whole list
// from its loader's thread, shown or not: Previous and Next step across the
// end of the factory presets into the user presets, even when pressed before
// the list has arrived.
TEST_F (PresetBrowserLoadingGuiTest, PreviousAndNextLeaveTheFactoryPresetsBeforeTheBrowserIsOpened)
{
    saveUserPreset ("Alpha");
    saveUserPreset ("Beta");
    auto& store = processor->getPresetManager();

    juce::Array<PresetInfo> factory;
    for (const auto& info : store.getAllPresets())
        if (info.source == PresetSource::factory)
            factory.add (info);
    ASSERT_GT (factory.size(), 2);

    struct Case { int from; int direction; const char* reached; };
    for (const auto& c : { Case { factory.size() - 1, +1, "Alpha" }, Case { 0, -1, "Beta" } })
    {
        ASSERT_TRUE (processor->loadPreset (factory[c.from]));
        // A fresh window: the browser has only just been made, and is hidden.
        installBrowser (std::make_unique<PresetBrowser> (*processor));
        browser->setVisible (false);
        ASSERT_FALSE (browser->hasWholeList());

        browser->loadAdjacentPreset (c.direction);
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return currentName() == c.reached; }, 10000))
            << "from " << factory[c.from].name << " reached " << currentName();
        settle();
        EXPECT_EQ (browser->getCurrentPresetDisplayName(), c.reached);
    }
}

// The browser opens, and comes back from a search, with the current row in view.
TEST_F (PresetBrowserLoadingGuiTest, TheCurrentRowIsInViewWhenTheBrowserShowsAndAfterASearch)
{
    showOnDesktop();
    browser->reloadPresetList();
    const auto row = browser->getCurrentRow();
    auto& list = browser->getPresetList();
    ASSERT_GE (row, 8) << "a current preset below the first screenful";

    const auto rowInView = [&]
    {
        const auto* viewport = list.getViewport();
        const auto top = row * list.getRowHeight();
        return top >= viewport->getViewPositionY()
               && top + list.getRowHeight() <= viewport->getViewPositionY() + viewport->getViewHeight();
    };

    list.scrollToEnsureRowIsOnscreen (0);
    browser->setVisible (false);
    browser->setVisible (true);
    settle();
    EXPECT_TRUE (rowInView()) << "on showing";

    typeIntoSearch ("no such preset");
    ASSERT_EQ (browser->getVisiblePresets().size(), 0);
    browser->getSearchEditor()->setText ({}, true);
    settle();
    EXPECT_TRUE (rowInView()) << "after the search is cleared";
}

// A project restored in a library far too large to list on the host's thread:
// the label shows the preset the state names at once (checked in its one
// file), and the first listing, the browser never opened, puts it in its place
// or finds it gone; Next pressed before that waits for it.
TEST_F (PresetBrowserLoadingGuiTest, ARestoreInALargeLibraryIsShownAtOnceAndPlacedByTheFirstListing)
{
    writeUserLibrary (20000);
    auto& store = processor->getPresetManager();

    // As a host restores a project in a new process (nothing listed yet) and
    // then opens the editor, whose browser stays closed.
    // The state holds the sound of the file it was saved from, so that the
    // preset is not edited; then its identity as the test needs it.
    const auto restoreThenOpen = [&] (const char* id, const char* nameInState)
    {
        const auto file = getUserPresetsFolder().getChildFile ("Preset 00005.preset");
        ASSERT_TRUE (processor->loadPreset (PresetInfo ("Preset 00005", "User", PresetSource::user, 5, file.getFullPathName(),
                                                         "user.5", {}, -1, false, false, false, false, false, false, {}, {})));
        store.setCurrentPreset (nameInState, PresetSource::user, 3, id, {});
        juce::MemoryBlock blob;
        processor->getStateInformation (blob);

        PresetScanCache::getInstance().clear();
        store.invalidatePresetList();
        processor->setStateInformation (blob.getData(), (int) blob.getSize());
        installBrowser (std::make_unique<PresetBrowser> (*processor));
        browser->setVisible (false);
        ASSERT_FALSE (browser->hasWholeList()) << "the listing is still under way";
    };

    struct Case { const char* id; const char* nameInState; const char* shownAfterList; int indexAfterList; };
    const Case cases[] = {
        { "user.5", "Preset 00005", "Preset 00005", 5 },
        { "user.7", "Renamed Since", "Preset 00007", 7 }, // saved under another name since
        { "user.gone", "Gone", "Default", 0 },            // deleted since
    };

    for (const auto& c : cases)
    {
        restoreThenOpen (c.id, c.nameInState);
        EXPECT_EQ (browser->getCurrentPresetDisplayName(), c.nameInState) << "at once";

        // The files hold no patterns: the label may say " (edited)" too.
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return browser->getCurrentPresetDisplayName().startsWith (c.shownAfterList)
                                                      && browser->getCurrentPreset().index == c.indexAfterList; },
                                         30000))
            << c.id << " shows " << browser->getCurrentPresetDisplayName() << " at " << browser->getCurrentPreset().index;
        EXPECT_EQ (store.getCurrentName(), c.shownAfterList);
        EXPECT_EQ (store.getCurrentIndex(), c.indexAfterList);
    }

    // Next pressed before the list has arrived steps from the preset's place in it.
    struct Step { const char* id; const char* nameInState; const char* next; };
    for (const auto& c : { Step { "user.5", "Preset 00005", "Preset 00006" }, Step { "user.7", "Renamed Since", "Preset 00008" } })
    {
        restoreThenOpen (c.id, c.nameInState);
        browser->loadAdjacentPreset (+1);
        // The library's files hold no patterns, so the state differs from them:
        // once the preset's file has been read, Next asks first.
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return currentName() == c.next || dialogTitle() == "Unsaved Changes"; }, 30000)) << c.id;
        if (dialogTitle().isNotEmpty())
            pressInDialog (juce::KeyPress::returnKey);
        EXPECT_EQ (currentName(), c.next) << c.id;
    }
}
