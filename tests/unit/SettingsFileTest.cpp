#include "UI/Layout/SettingsFile.h"

#include "NamedPipe.h"
#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

namespace
{
    struct StoredSettings
    {
        const char* name;
        juce::String text;
        bool tooltips;
    };
}

TEST (SettingsFile, TooltipsAsTheFileSaysAndOnWhenItCannotBeUsed)
{
    const juce::String paddedOff = "{\"tooltips\": false, \"pad\": \"" + juce::String::repeatedString ("x", 70000) + "\"}";

    const StoredSettings cases[] = {
        { "off", R"({"tooltips": false})", false },
        { "on", R"({"tooltips": true})", true },
        { "off as text", R"({"tooltips": " FALSE "})", false },
        { "other text", R"({"tooltips": "no"})", true },
        { "no key", R"({"other": 1})", true },
        { "not an object", "[false]", true },
        { "damaged", R"({"tooltips": fal)", true },
        { "empty", "", true },
        { "over the size cap", paddedOff, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const TemporaryDataRoot data;
        ASSERT_TRUE (SettingsFile::getFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (SettingsFile::getFile().replaceWithText (c.text));
        EXPECT_EQ (SettingsFile::readTooltips(), c.tooltips);
    }
}

TEST (SettingsFile, APipeInPlaceOfTheFileNeverHangsTheReader)
{
    const TemporaryDataRoot data;
    ASSERT_TRUE (SettingsFile::getFile().getParentDirectory().createDirectory().wasOk());
    const NamedPipe pipe (SettingsFile::getFile());
    ASSERT_TRUE (pipe.wasCreated());

    bool tooltips = false;
    EXPECT_TRUE (pipe.returnsPromptly ([&] { tooltips = SettingsFile::readTooltips(); }));
    EXPECT_TRUE (tooltips);
}

TEST (SettingsFile, RewritingKeepsKeysWrittenByOthers)
{
    const TemporaryDataRoot data;
    ASSERT_TRUE (SettingsFile::getFile().getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (SettingsFile::getFile().replaceWithText (R"({"theme": "dark", "tooltips": true})"));

    ASSERT_TRUE (SettingsFile::writeTooltips (false));
    EXPECT_FALSE (SettingsFile::readTooltips());

    const auto stored = juce::JSON::parse (SettingsFile::getFile());
    EXPECT_EQ (stored.getProperty ("theme", {}).toString(), "dark");
    EXPECT_FALSE ((bool) stored.getProperty ("tooltips", true));
}
