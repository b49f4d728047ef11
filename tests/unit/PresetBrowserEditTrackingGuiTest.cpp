#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"

#include "Shared/ParameterIds.h"

namespace
{
    void setParameter (TrellumAudioProcessor& processor, const char* id, float normalised)
    {
        auto* parameter = processor.getParameterState().getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (normalised);
    }
}

class PresetBrowserEditTrackingGuiTest : public PresetBrowserFixture
{
protected:
    void SetUp() override
    {
        PresetBrowserFixture::SetUp();
        browser->onPresetStateChanged = [this] { ++stateChanges; };
        browser->onPatternLibraryChanged = [this] { ++libraryChanges; };
    }

    // Loads a visible row by a click, as the user would, and lets the load settle.
    void loadRow (int row)
    {
        clickRow (row, RowSpot::name);
        settle();
    }

    int factoryRowOtherThanCurrent()
    {
        const auto& rows = browser->getVisiblePresets();
        for (int row = 0; row < rows.size(); ++row)
            if (row != browser->getCurrentRow() && rows[row].id != "factory.default")
                return row;
        return -1;
    }

    bool edited() const { return browser->currentPresetEdited.load(); }

    // The first pattern of a slot with one volume step changed.
    VolumePattern changedPattern (int slot)
    {
        auto pattern = processor->getPatternLibrary().getPattern (slot);
        pattern.steps.set (0, pattern.steps[0] > 0.5f ? 0.1f : 0.9f);
        return pattern;
    }

    int stateChanges = 0;
    int libraryChanges = 0;
};

TEST_F (PresetBrowserEditTrackingGuiTest, FactoryLoadIsNotEditedAndAChangeIsOnceTheRefreshRuns)
{
    const auto row = factoryRowOtherThanCurrent();
    loadRow (row);
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), browser->getVisiblePresets()[row].id);
    EXPECT_FALSE (edited());
    EXPECT_EQ (libraryChanges, 1);

    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());

    // Settings that presets do not carry are no edit.
    setParameter (*processor, ParameterIds::sidechainAmount, 0.3f);
    setParameter (*processor, ParameterIds::limiterEnabled, 0.0f);
    browser->markCurrentPresetEdited();
    EXPECT_TRUE (edited());
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());

    stateChanges = 0;
    setParameter (*processor, ParameterIds::globalVolume, 0.3f);
    browser->refreshFromProcessorState();
    EXPECT_TRUE (edited());
    EXPECT_EQ (stateChanges, 1);
    browser->refreshFromProcessorState();
    EXPECT_EQ (stateChanges, 1);

    browser->getPresetList().scrollToEnsureRowIsOnscreen (row);
    snapshotBrowser ("browser-current-edited");

    // Undoing the change by hand clears the mark at the next comparison.
    setParameter (*processor, ParameterIds::globalVolume, 1.0f);
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());
    EXPECT_EQ (stateChanges, 2);
}

// Host automation marks the preset from the audio thread at any moment, also
// between the moment a comparison's state is taken and the moment its result is
// stored: the comparison must not clear a mark its state does not account for.
TEST_F (PresetBrowserEditTrackingGuiTest, AMarkAfterTheComparedStateWasTakenIsKept)
{
    browser->refreshFromProcessorState();
    ASSERT_FALSE (edited());

    auto* mix = processor->getParameterState().getParameter (ParameterIds::globalVolume);
    const auto stored = mix->getValue();
    const auto stale = processor->createStateTree();

    mix->setValueNotifyingHost (stored > 0.5f ? 0.2f : 0.8f);
    browser->markCurrentPresetEdited();
    browser->updateEditedFlag (stale);
    EXPECT_TRUE (edited());

    // A comparison that sees the state again clears the mark once the change is undone.
    mix->setValueNotifyingHost (stored);
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());
}

TEST_F (PresetBrowserEditTrackingGuiTest, UserPresetRoundTripAndPatternChanges)
{
    const auto id = saveUserPreset ("Round Trip");
    browser->reloadPresetList();
    GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
    loadRow (rowOf (id));

    EXPECT_EQ (browser->getCurrentPreset().id, id);
    EXPECT_FALSE (edited());
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());

    // A saved pattern change is an edit; the lane tags of the current row follow it.
    auto pattern = changedPattern (3);
    pattern.grainSteps.set (2, 0.75f);
    processor->storePattern (3, pattern);
    browser->refreshFromProcessorState();
    EXPECT_TRUE (edited());
    EXPECT_TRUE (browser->getCurrentPresetTags().grain);
}

TEST_F (PresetBrowserEditTrackingGuiTest, UnsavedPatternEditsCountUntilTheyAreDropped)
{
    loadRow (factoryRowOtherThanCurrent());
    ASSERT_FALSE (edited());

    // An unsaved edit in the pattern editor: kept by the processor, not in the library.
    processor->setPendingEdit (5, changedPattern (5));
    browser->markCurrentPresetEdited();
    browser->refreshFromProcessorState();
    EXPECT_TRUE (edited());
    browser->refreshFromProcessorState();
    EXPECT_TRUE (edited());

    // An edit that matches the stored pattern again is no edit.
    processor->setPendingEdit (5, processor->getPatternLibrary().getPattern (5));
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());

    processor->setPendingEdit (5, changedPattern (5));
    browser->refreshFromProcessorState();
    EXPECT_TRUE (edited());
    processor->clearPendingEdit (5);
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());
}

TEST_F (PresetBrowserEditTrackingGuiTest, AdoptedBaselineAndQuickLoads)
{
    // With the adopt flag the state after the load is the baseline, whatever the catalogue says.
    browser->adoptLiveStateAsBaseline = true;
    browser->onPatternLibraryChanged = [this] { setParameter (*processor, ParameterIds::swing, 0.7f); };
    loadRow (factoryRowOtherThanCurrent());
    EXPECT_FALSE (browser->adoptLiveStateAsBaseline);
    EXPECT_FALSE (edited());
    browser->refreshFromProcessorState();
    EXPECT_FALSE (edited());

    // Two loads in one turn of the message loop: only the second rebaselines.
    browser->onPatternLibraryChanged = [this] { ++libraryChanges; };
    libraryChanges = 0;
    clickRow (0, RowSpot::name);
    clickRow (2, RowSpot::name);
    settle();
    EXPECT_EQ (libraryChanges, 1);
    EXPECT_EQ (browser->getCurrentRow(), 2);
}

TEST_F (PresetBrowserEditTrackingGuiTest, UnsavedChangesPromptGuardsALoad)
{
    const auto first = factoryRowOtherThanCurrent();
    loadRow (first);
    setParameter (*processor, ParameterIds::globalVolume, 0.4f);
    browser->refreshFromProcessorState();
    ASSERT_TRUE (edited());

    const auto other = first == 0 ? 2 : 0;
    const auto currentId = processor->getPresetManager().getCurrentId();

    clickRow (other, RowSpot::name);
    ASSERT_TRUE (modal->isVisible());
    GuiTest::snapshotAndWrite (*host, "dialog-unsaved-changes");
    GuiTest::pressKey (*modal, juce::KeyPress (juce::KeyPress::escapeKey));
    settle();
    EXPECT_FALSE (modal->isVisible());
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), currentId);
    EXPECT_TRUE (browser->getPresetList().isRowSelected (first));
    EXPECT_FALSE (browser->getPresetList().isRowSelected (other));

    clickRow (other, RowSpot::name);
    GuiTest::pressKey (*modal, juce::KeyPress (juce::KeyPress::returnKey));
    settle();
    EXPECT_EQ (processor->getPresetManager().getCurrentId(), browser->getVisiblePresets()[other].id);
    EXPECT_FALSE (edited());
}

TEST_F (PresetBrowserEditTrackingGuiTest, DialogKeysAndAnswers)
{
    std::optional<bool> confirmed;
    std::optional<juce::String> named;
    const auto confirm = [&] { browser->showConfirm ("Delete Preset", "Delete user preset \"Mine\"?", [&] (bool ok) { confirmed = ok; }); };
    const auto prompt = [&] (const juce::String& initial)
    {
        browser->showNameDialog ("Save Preset", "Preset name:", initial, [&] (const juce::String& n) { named = n; }, "Preset");
    };
    const auto press = [&] (int key) { GuiTest::pressKey (*modal, juce::KeyPress (key)); settle(); };

    confirm();
    GuiTest::snapshotAndWrite (*host, "dialog-confirm");
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (confirmed, std::optional<bool> (true));

    confirm();
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (confirmed, std::optional<bool> (false));

    browser->showAlert ("Load Failed", "The preset could not be loaded. The file may be missing or unreadable.");
    GuiTest::snapshotAndWrite (*host, "dialog-alert");
    press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (modal->isVisible());
    browser->showAlert ("Save Failed", "Could not save the preset. Check file permissions and try again.");
    press (juce::KeyPress::returnKey);
    EXPECT_FALSE (modal->isVisible());

    // The name field opens with the initial text trimmed and cut to 30 characters.
    prompt ("   " + juce::String::repeatedString ("abcd", 10) + "  ");
    GuiTest::snapshotAndWrite (*host, "dialog-name");
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (named, std::optional<juce::String> (juce::String::repeatedString ("abcd", 10).substring (0, 30)));

    prompt ("Mine");
    press (juce::KeyPress::escapeKey);
    EXPECT_EQ (named, std::optional<juce::String> (juce::String()));

    prompt ("      ");
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (named, std::optional<juce::String> (juce::String()));

    // A second dialog answers the first one false before it shows.
    confirmed.reset();
    confirm();
    prompt ("Next");
    EXPECT_EQ (confirmed, std::optional<bool> (false));
    EXPECT_TRUE (modal->isVisible());
    press (juce::KeyPress::escapeKey);

    // Without a modal layer: nothing shown, answers at once.
    browser->modalHost = nullptr;
    confirmed.reset();
    named.reset();
    confirm();
    prompt ("Mine");
    browser->showAlert ("Delete Failed", "Could not delete the preset. Check file permissions and try again.");
    EXPECT_EQ (confirmed, std::optional<bool> (false));
    EXPECT_EQ (named, std::optional<juce::String> (juce::String()));
    EXPECT_FALSE (modal->isVisible());
}

// Opening the editor with a user preset current leaves its file to the
// reader's thread: the browser comes up with the baseline on its way, and the
// edited mark follows the file once it is read. A mark that arrives while the
// file is read stands; a file gone by the opening leaves the state of the
// opening as the baseline, as before.
TEST_F (PresetBrowserEditTrackingGuiTest, TheCurrentPresetsFileIsReadOffTheMessageThreadWhenTheEditorOpens)
{
    struct Case
    {
        const char* what;
        bool editBefore, removeFile, markWhileReading, edited;
    };
    const Case cases[] {
        { "as saved", false, false, false, false },
        { "edited before the editor opened", true, false, false, true },
        { "marked while the file is read", false, false, true, true },
        { "file gone before the editor opened", true, true, false, false },
    };

    auto* mix = processor->getParameterState().getParameter (ParameterIds::globalVolume);
    int made = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        loadNewUserPreset ("Opened " + juce::String (++made));
        const juce::File file (browser->getCurrentPreset().file);
        ASSERT_TRUE (file.existsAsFile());
        const auto saved = mix->getValue();
        if (c.editBefore)
            mix->setValueNotifyingHost (saved > 0.5f ? 0.2f : 0.8f);
        if (c.removeFile)
        {
            ASSERT_TRUE (file.deleteFile());
        }

        installBrowser (std::make_unique<PresetBrowser> (*processor));
        EXPECT_TRUE (browser->isReadingCurrentPresetFile()) << "the message thread left the file to the reader";
        if (c.markWhileReading)
        {
            mix->setValueNotifyingHost (saved > 0.5f ? 0.2f : 0.8f);
            browser->markCurrentPresetEdited();
            browser->refreshFromProcessorState();
            EXPECT_TRUE (edited());
        }

        ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! browser->isReadingCurrentPresetFile(); }));
        EXPECT_EQ (edited(), c.edited);
        browser->refreshFromProcessorState();
        EXPECT_EQ (edited(), c.edited);

        // Back to the state of the file, so the next load asks nothing.
        mix->setValueNotifyingHost (saved);
        browser->refreshFromProcessorState();
        ASSERT_EQ (edited(), c.removeFile);
    }
}
