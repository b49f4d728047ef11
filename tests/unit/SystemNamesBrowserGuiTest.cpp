/*
 * Drives the preset browser through its rows, header buttons and dialogs, and checks each result
 * against the bytes on disk. Setup writes two preset files by raw path, then reloads the list so
 * that the browser finds them. The test loads one and saves, then renames it, then loads the other
 * and deletes it. Rows are found by preset id, which stays the same when the shown name differs
 * from the file name or changes.
 */
#include "GuiTestSupport.h"
#include "PresetBrowserFixture.h"

#include "Presets/PresetFolders.h"
#include "Shared/ParameterIds.h"
#include "RawFiles.h"

#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// User presets whose file names are not UTF-8 (a Latin-1 name, a lone 0x80),
// as old packs from other systems carry them: the browser shows them with the
// bad bytes replaced, and its save, rename and delete reach the real files.
using namespace RawFiles;

namespace
{
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the
    // "a" of "ais" would become part of it.
    const std::string latin1 = "Fran\xe7" "ais";
    const std::string lone = "lone \x80";

    // Joined as plain bytes, so the name reaches the disk unchanged by any text conversion.
    std::string userPath (const std::string& name)
    {
        return getUserPresetsFolder().getFullPathName().toStdString() + "/" + name + ".preset";
    }

    // Gives -1 when the file is missing, is not XML or has no such parameter, so a failed save
    // cannot pass for 0.42.
    double volumeIn (const std::string& path)
    {
        if (const auto xml = juce::parseXML (juce::String::fromUTF8 (readRaw (path).value_or ("").c_str())))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == ParameterIds::globalVolume)
                    return param->getDoubleAttribute ("value");
        return -1.0;
    }
}

class SystemNamesBrowserGuiTest : public PresetBrowserFixture
{
protected:
    using B = PresetBrowser::HeaderButton;

    void SetUp() override
    {
        PresetBrowserFixture::SetUp();
        ensurePresetFolders();
        ASSERT_TRUE (writeRaw (userPath (latin1), "<PARAMETERS presetId=\"id.latin\" presetPack=\"User\"/>"));
        ASSERT_TRUE (writeRaw (userPath (lone), "<PARAMETERS presetId=\"id.lone\" presetPack=\"User\"/>"));
        browser->reloadPresetList();
        if (browser->getSourceFilter() != 2)
            GuiTest::click (browser->getSourceSwitch(), { 80.0f, 14.0f });
        settle();
    }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void load (const juce::String& id)
    {
        const auto row = rowOf (id);
        ASSERT_GE (row, 0) << id;
        clickRow (row, RowSpot::name);
        settle();
        ASSERT_EQ (browser->getCurrentPreset().id, id);
    }

    // Needs a dialog with a text field already open; return then confirms it.
    void enterName (const juce::String& name)
    {
        auto* field = dialogField();
        ASSERT_NE (field, nullptr);
        field->setText (name, true);
        pressInDialog (juce::KeyPress::returnKey);
    }
};

TEST_F (SystemNamesBrowserGuiTest, ShowsTheNamesWithBadBytesReplacedAndSavesRenamesAndDeletesTheRealFiles)
{
    ASSERT_GE (rowOf ("id.latin"), 0);
    EXPECT_EQ (browser->getVisiblePresets()[rowOf ("id.latin")].name, juce::String::fromUTF8 ("Fran\xef\xbf\xbd" "ais"));
    EXPECT_EQ (browser->getVisiblePresets()[rowOf ("id.lone")].name, juce::String::fromUTF8 ("lone \xef\xbf\xbd"));
    GuiTest::snapshotAndWrite (*host, "browser-names-not-utf8");

    // Save writes into the preset's own file.
    load ("id.latin");
    // The file from setup holds no PARAM, so 0.42 can be read back only if the save wrote it.
    setParameterValue (ParameterIds::globalVolume, 0.42f);
    browser->refreshFromProcessorState();
    clickHeaderButton (B::save);
    EXPECT_FALSE (modal->isVisible()) << dialogMessage();
    EXPECT_NEAR (volumeIn (userPath (latin1)), 0.42, 1.0e-4);

    // Rename writes the new file and removes the old one.
    clickHeaderButton (B::rename);
    enterName ("Renamed");
    EXPECT_FALSE (modal->isVisible()) << dialogMessage();
    EXPECT_FALSE (readRaw (userPath (latin1)).has_value());
    // The old id in the new file shows that the preset kept its identity; a missing file reads as
    // empty text and fails here.
    EXPECT_NE (readRaw (userPath ("Renamed")).value_or ("").find ("id.latin"), std::string::npos);
    EXPECT_EQ (browser->getCurrentPreset().name, "Renamed");

    // Delete removes the real file.
    load ("id.lone");
    clickHeaderButton (B::remove);
    pressInDialog (juce::KeyPress::returnKey);
    EXPECT_FALSE (readRaw (userPath (lone)).has_value());
    EXPECT_EQ (rowOf ("id.lone"), -1);
}
