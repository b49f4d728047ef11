// The built plug-in in a host, with file names, link targets and data-folder
// variables whose bytes are not UTF-8: a project restore with no editor, then
// the editor with the preset browser open on the user presets.

#include "EditorWindow.h"
#include "HostTestSupport.h"
#include "../support/RawFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace RawFiles;

namespace
{
    const bool displayPrepared = []
    {
        EditorWindow::prepareDisplay();
        setenv ("TRELLUM_UPDATE_MANIFEST_URL", "http://127.0.0.1:9/manifest.json", 1);
        return true;
    }();

    // Latin-1, a lone continuation byte, a lead byte without its continuation,
    // an overlong NUL, and a sequence cut short at the end.
    const char* const badNames[] = { "Fran\xe7" "ais \xc0 la carte", "\x80", "lead \xc0x", "over\xc0\x80long", "trail \xe2\x82" };

    // Places in the 960 x 540 editor: the toolbar's browser button, the browser's User source.
    const juce::Point<int> browserButton (60, 78);
    const juce::Point<int> userSource (306, 83);

    bool makeFolders (const std::string& path)
    {
        for (size_t at = 1; at != std::string::npos; at = path.find ('/', at + 1))
            ::mkdir (path.substr (0, at).c_str(), 0755);
        return ::mkdir (path.c_str(), 0755) == 0 || errno == EEXIST;
    }

    // The plug-in's folders below a data root, with a user preset and a pack of
    // each name, a link to a pack named so, and a link out of the packs.
    bool fillDataRoot (const std::string& root)
    {
        const auto presets = root + "/DORVANE/Trellum/Presets";
        if (! makeFolders (presets + "/User") || ! makeFolders (presets + "/Packs"))
            return false;

        for (size_t i = 0; i < std::size (badNames); ++i)
        {
            const std::string name (badNames[i]);
            const auto pack = presets + "/Packs/" + name;
            if (! writeRaw (presets + "/User/" + name + ".preset",
                            "<PARAMETERS presetId=\"id." + std::to_string (i) + "\" presetPack=\"User\"/>")
                || ::mkdir (pack.c_str(), 0755) != 0
                || ! writeRaw (pack + "/" + name + ".preset",
                               "<PARAMETERS presetId=\"pack." + std::to_string (i) + "\" presetPack=\"" + name + "\"/>"))
                return false;
        }

        return ::symlink (badNames[0], (presets + "/Packs/Link").c_str()) == 0
               && ::symlink ((root + "/Out \xe7").c_str(), (presets + "/Packs/Out").c_str()) == 0;
    }

    juce::MemoryBlock blobOf (const juce::XmlElement& xml)
    {
        const auto text = xml.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
        return blobWithHeader ((juce::uint32) text.getNumBytesAsUTF8(), text);
    }

    // Opens the editor, then the browser on the user presets, and closes it again.
    void browseUserPresets (HostSession& session)
    {
        juce::String error;
        auto window = EditorWindow::open (session.plugin(), error);
        ASSERT_NE (window, nullptr) << error;
        ASSERT_TRUE (window->waitUntilShown (10000));
        ASSERT_TRUE (window->waitUntilPainted (10000));
        ASSERT_TRUE (window->click (browserButton));
        window->waitUntilSettled (5000);
        ASSERT_TRUE (window->click (userSource));
        window->waitUntilSettled (5000);
        EXPECT_TRUE (window->capture().isValid());
        window.reset();
        EXPECT_EQ (session.plugin().getActiveEditor(), nullptr);
    }
}

TRELLUM_HOST_TEST_ENVIRONMENT;

class SystemNamesHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (displayPrepared);
        ASSERT_TRUE (folder.createDirectory().wasOk());
        root = folder.getFullPathName().toStdString();
    }

    void TearDown() override
    {
        // JUCE's own walk would make strings of the names; the shell's does not.
        std::system (("rm -rf '" + root + "'").c_str());
    }

    juce::File folder { juce::File::createTempFile ("trellum-system-names") };
    std::string root;
};

TEST_F (SystemNamesHost, ProjectRestoreAndBrowserSurviveNamesThatAreNotUtf8)
{
    const auto data = root + "/data";
    ASSERT_TRUE (fillDataRoot (data));
    ScopedEnvironment environment;
    environment.set ("TRELLUM_DATA_ROOT", data);

    auto session = loadBuiltPlugin();
    ASSERT_NE (session, nullptr);
    session->setChannels (2, 2);
    session->prepare (48000.0, 512);

    // With no editor: a restore naming a user preset lists the user folder.
    auto xml = juce::parseXML (stateXmlOf (session->getComponentState()));
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("currentPresetSource", "user");
    xml->setAttribute ("currentPresetId", "id.0");
    xml->setAttribute ("currentPresetName", "Fran\xef\xbf\xbd" "ais");
    xml->setAttribute ("currentPresetIndex", 0);
    session->setComponentState (blobOf (*xml));

    const auto restored = juce::parseXML (stateXmlOf (session->getComponentState()));
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("currentPresetId"), "id.0");
    EXPECT_EQ (restored->getStringAttribute ("currentPresetName"),
               juce::String::fromUTF8 ("Fran\xef\xbf\xbd" "ais \xef\xbf\xbd la carte"));

    browseUserPresets (*session);
    session.reset();

    // Every file is still there under its own name.
    for (const auto* name : badNames)
    {
        struct stat info {};
        EXPECT_EQ (::stat ((data + "/DORVANE/Trellum/Presets/User/" + name + ".preset").c_str(), &info), 0);
    }
}

// A data-folder variable holding such a byte counts as unset; one that names a
// link whose target holds one leads to that target. Loading the plug-in, and
// its editor and browser, survive each.
TEST_F (SystemNamesHost, DataFolderPathsThatAreNotUtf8LoadThePlugIn)
{
    const auto xdg = root + "/xdg";
    const auto linked = root + "/linked \xc0\x80";
    ASSERT_TRUE (fillDataRoot (xdg) && fillDataRoot (linked));
    ASSERT_EQ (::symlink (linked.c_str(), (root + "/link").c_str()), 0);

    struct Case
    {
        std::optional<std::string> dataRoot, xdgConfigHome, home;
    };

    const Case cases[] = {
        { root + "/bad \xe7", xdg, root },
        { std::nullopt, xdg, root + "/home \x80" },
        { root + "/bad \xc0x", xdg + "/bad \xc0\x80", root },
        { root + "/link", std::nullopt, root },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.dataRoot.value_or ("-") + " " + c.xdgConfigHome.value_or ("-") + " " + c.home.value_or ("-"));
        ScopedEnvironment environment;
        environment.set ("TRELLUM_DATA_ROOT", c.dataRoot);
        environment.set ("XDG_CONFIG_HOME", c.xdgConfigHome);
        environment.set ("HOME", c.home);

        auto session = loadBuiltPlugin();
        ASSERT_NE (session, nullptr);
        session->setChannels (2, 2);
        session->prepare (48000.0, 512);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        session->processBlock (buffer);
        browseUserPresets (*session);
    }
}
