#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"

#include "Presets/PresetFile.h"
#include "Presets/PresetFolders.h"
#include "Shared/ParameterIds.h"

// What the browser's own actions do to the disk and the message thread: after
// Save, Rename, Delete and a failed load the list shows the store's own change
// at once, but the folders are walked on the list loader's thread, never on
// the message thread (a Packs folder may be a link to a huge tree). And a
// favourites file that cannot be read is kept beside a fresh one at the first
// star, which is said once.
class PresetBrowserDiskWorkGuiTest : public PresetBrowserFixture
{
protected:
    using B = PresetBrowser::HeaderButton;

    bool listed (const juce::String& id) const
    {
        for (const auto& entry : browser->getAllPresets())
            if (entry.id == id)
                return true;
        return false;
    }

    // A pack preset that only a walk of the packs folder can find.
    void writePackPresetBehindTheStore (const juce::String& id)
    {
        auto tree = preparePresetTree (processor->createStateTree(), "Behind", "Behind", "pack");
        tree.setProperty (PresetKeys::presetId, id, nullptr);
        const auto folder = getPacksFolder().getChildFile ("Behind");
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (writePresetFile (folder.getChildFile (id + ".preset"), tree));
    }

    // Clicks a header button without running the message loop afterwards.
    void pressHeaderButton (B which)
    {
        auto& button = browser->getHeaderButton (which);
        GuiTest::click (button, button.getLocalBounds().getCentre().toFloat());
    }
};

TEST_F (PresetBrowserDiskWorkGuiTest, SaveRenameDeleteAndAFailedLoadWalkNoFolderOnTheMessageThread)
{
    enum class Action { save, rename, remove, failedLoad };
    const std::pair<Action, const char*> actions[] = {
        { Action::save, "Save" }, { Action::rename, "Rename" }, { Action::remove, "Delete" }, { Action::failedLoad, "a failed load" },
    };

    for (const auto& [action, what] : actions)
    {
        const auto id = loadNewUserPreset (juce::String ("Keeper ") + what);
        const auto file = processor->getPresetManager().getPresetFile (juce::String ("Keeper ") + what, "User");
        const auto behindId = juce::String ("behind.") + juce::String ((int) action);
        writePackPresetBehindTheStore (behindId);

        // Nothing between the action and the checks runs the message loop: a
        // list from the loader's thread cannot have arrived yet.
        switch (action)
        {
            case Action::save:
                setParameterValue (ParameterIds::globalVolume, 0.3f);
                pressHeaderButton (B::save);
                break;

            case Action::rename:
                pressHeaderButton (B::rename);
                ASSERT_NE (dialogField(), nullptr) << what;
                dialogField()->setText ("Renamed", true);
                GuiTest::pressKey (*modal, juce::KeyPress (juce::KeyPress::returnKey));
                break;

            case Action::remove:
                pressHeaderButton (B::remove);
                ASSERT_EQ (dialogTitle(), "Delete Preset") << what;
                GuiTest::pressKey (*modal, juce::KeyPress (juce::KeyPress::returnKey));
                break;

            case Action::failedLoad:
                ASSERT_TRUE (file.deleteFile());
                ASSERT_TRUE (processor->loadPreset (browser->getAllPresets()[0]));
                browser->syncToProcessorPreset();
                clickRow (rowOf (id), RowSpot::name);
                ASSERT_EQ (dialogTitle(), "Load Failed") << what;
                break;
        }

        EXPECT_FALSE (listed (behindId)) << what << ": the packs folder was walked on the message thread";

        // The store's own change shows at once.
        const bool renamed = action == Action::rename;
        const bool removed = action == Action::remove;
        if (action != Action::failedLoad)
        {
            EXPECT_EQ (listed (id), ! removed) << what;
            const auto expectedName = renamed ? juce::String ("Renamed")
                                      : removed ? processor->getPresetManager().getFactoryPresetName (0)
                                                : juce::String ("Keeper ") + what;
            EXPECT_EQ (browser->getCurrentPreset().name, expectedName) << what;
        }

        // The loader's walk brings in the rest, and what the failed load found gone leaves.
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return listed (behindId); }, 10000)) << what;
        EXPECT_EQ (listed (id), action == Action::save || renamed) << what;

        if (modal->isVisible())
            pressInDialog (juce::KeyPress::returnKey);
    }
}

TEST_F (PresetBrowserDiskWorkGuiTest, AFavoritesFileThatCannotBeReadIsKeptAsideAtTheFirstStarAndSaidOnce)
{
    const auto file = getFavoritesFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
    const juce::String damaged ("{\"version\": 1, \"ids\": [\"a\", \"b\"");
    ASSERT_TRUE (file.replaceWithText (damaged));

    // As at a start with that file.
    auto restarted = std::make_unique<TrellumAudioProcessor>();
    installBrowser (std::make_unique<PresetBrowser> (*restarted));
    processor = std::move (restarted);
    browser->reloadPresetList();

    const auto starOf = [this] (int skip)
    {
        const auto& rows = browser->getVisiblePresets();
        for (int row = 0; row < rows.size(); ++row)
            if (rows[row].id != "factory.default" && row != browser->getCurrentRow() && skip-- == 0)
                return row;
        return -1;
    };

    const auto first = starOf (0);
    ASSERT_GE (first, 0);
    const auto firstId = browser->getVisiblePresets()[first].id;
    clickRow (first, RowSpot::star);
    settle();

    EXPECT_TRUE (processor->getPresetManager().isFavorite (firstId));
    EXPECT_EQ (dialogTitle(), "Favorites File Replaced");
    EXPECT_EQ (dialogMessage(), "The favorites file could not be read. It was kept as \"favorites-unreadable.json\", "
                                "and a new one was started with the favorites that could be recovered.");
    GuiTest::snapshotAndWrite (*host, "dialog-favorites-file-replaced");
    EXPECT_EQ (getDataFolder().getChildFile ("favorites-unreadable.json").loadFileAsString(), damaged);
    pressInDialog (juce::KeyPress::returnKey);

    const auto second = starOf (1);
    ASSERT_GE (second, 0);
    const auto secondId = browser->getVisiblePresets()[second].id;
    clickRow (second, RowSpot::star);
    settle();
    EXPECT_TRUE (processor->getPresetManager().isFavorite (secondId));
    EXPECT_FALSE (modal->isVisible()) << "said once";

    PresetManager next;
    EXPECT_EQ (next.getFavorites(), juce::StringArray ("a", "b", firstId, secondId));
}
