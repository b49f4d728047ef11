#include "BackgroundPlayback.h"
#include "EditorWindow.h"
#include "HostTestSupport.h"
#include "SignalSource.h"

#include <cstdlib>

namespace
{
    // Before anything opens the X display: thread-safe Xlib, X errors not fatal;
    // and the editors' update checks stay on this machine (nothing listens there).
    const bool displayPrepared = []
    {
        EditorWindow::prepareDisplay();
        setenv ("TRELLUM_UPDATE_MANIFEST_URL", "http://127.0.0.1:9/manifest.json", 1);
        return true;
    }();

    // A loaded, prepared plug-in with a data folder of its own.
    struct Instance
    {
        Instance()
        {
            session = loadBuiltPlugin();
            if (session != nullptr)
            {
                session->setChannels (2, 2);
                session->prepare (48000.0, 512);
            }
        }

        std::unique_ptr<HostSession> session;
    };

    juce::AudioBuffer<float> testSignal()
    {
        return SignalSource::generate (48000.0, 2, 48000, 120.0);
    }

    // Mean brightness (0..255) of an area of a picture.
    double brightness (const juce::Image& image, juce::Rectangle<int> area)
    {
        double sum = 0.0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness() * 255.0;
        return sum / (double) juce::jmax (1, area.getWidth() * area.getHeight());
    }

    // How many pixels of an area differ clearly (by more than 24 in a colour channel) between two pictures.
    int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        auto count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                count += juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                     std::abs (p.getBlue() - q.getBlue())) > 24 ? 1 : 0;
            }
        return count;
    }

    // The editor's background colour in its margin left of the right panel.
    bool showsEditorBackground (const juce::Image& image)
    {
        const auto c = image.getPixelAt (205, 200);
        return image.getWidth() == 960 && image.getHeight() == 540 && c.getBrightness() < 0.15f;
    }

    // The pattern slots' panel: black until the window's first paint reaches the screen.
    const juce::Rectangle<int> slotPanel (216, 16, 728, 360);

    // Pumps until the window shows a painted slot panel; its picture then, or
    // the last one when the time ran out. A first paint of the whole editor
    // can take longer than a fixed wait in an instrumented build.
    juce::Image captureOncePainted (const EditorWindow& window, int timeoutMs = 10000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        auto image = window.capture();
        while (image.isValid() && brightness (image, slotPanel) < 1.0 && juce::Time::getMillisecondCounter() < end)
        {
            EditorWindow::pump (20);
            image = window.capture();
        }
        return image;
    }
}

TRELLUM_HOST_TEST_ENVIRONMENT;

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (displayPrepared);
        dataRoot.createDirectory();
        setenv ("TRELLUM_DATA_ROOT", dataRoot.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        unsetenv ("TRELLUM_DATA_ROOT");
        dataRoot.deleteRecursively();
    }

    juce::File dataRoot { juce::File::createTempFile ("trellum-editor-window") };
};

TEST_F (EditorWindowTest, OpensAndClosesAHundredTimesWhileAudioRenders)
{
    Instance instance;
    ASSERT_NE (instance.session, nullptr);
    BackgroundPlayback playback (*instance.session, testSignal(), 512);

    const auto start = juce::Time::getMillisecondCounter();
    for (int round = 0; round < 100; ++round)
    {
        juce::String error;
        auto window = EditorWindow::open (instance.session->plugin(), error);
        ASSERT_NE (window, nullptr) << error;
        ASSERT_TRUE (window->waitUntilShown (5000)) << "round " << round;
        EXPECT_EQ (window->getEditor().getWidth(), 960);
        EXPECT_EQ (window->getEditor().getHeight(), 540);
        if (round % 25 == 0)
        {
            EXPECT_TRUE (showsEditorBackground (window->capture())) << "round " << round;
        }
        window.reset();
        EXPECT_EQ (instance.session->plugin().getActiveEditor(), nullptr);
    }
    const auto elapsed = juce::Time::getMillisecondCounter() - start;
    EXPECT_LT (elapsed, 40000u) << "the loop must stay well under a minute";

    const auto blocks = playback.getBlocksProcessed();
    EXPECT_GT (blocks, 0);
    EXPECT_FALSE (playback.sawNonFiniteOutput());
    EXPECT_GT (playback.getPeak(), 0.01f) << "audio went on through every open and close";
}

TEST_F (EditorWindowTest, TwoInstancesShowTwoEditorsAtOnce)
{
    Instance first, second;
    ASSERT_NE (first.session, nullptr);
    ASSERT_NE (second.session, nullptr);
    ASSERT_TRUE (first.session->setParameter ("global_bypass", 1.0f));

    juce::String error;
    auto firstWindow = EditorWindow::open (first.session->plugin(), error);
    ASSERT_NE (firstWindow, nullptr) << error;
    // Below the first, leaving its slot panel in view: X keeps no picture of
    // a window's covered parts.
    auto secondWindow = EditorWindow::open (second.session->plugin(), error, { 0, 400 });
    ASSERT_NE (secondWindow, nullptr) << error;
    ASSERT_TRUE (firstWindow->waitUntilShown (5000));
    ASSERT_TRUE (secondWindow->waitUntilShown (5000));

    // Each window shows its own instance: only the first is bypassed (dimmed).
    const auto bypassed = captureOncePainted (*firstWindow);
    const auto plain = captureOncePainted (*secondWindow);
    ASSERT_TRUE (showsEditorBackground (bypassed));
    ASSERT_TRUE (showsEditorBackground (plain));
    ASSERT_GE (brightness (bypassed, slotPanel), 1.0) << "the first editor never painted";
    ASSERT_GE (brightness (plain, slotPanel), 1.0) << "the second editor never painted";
    EXPECT_LT (brightness (bypassed, slotPanel), 0.8 * brightness (plain, slotPanel));

    // Either may close first; the other goes on.
    firstWindow.reset();
    EditorWindow::pump (100);
    EXPECT_TRUE (showsEditorBackground (secondWindow->capture()));
    secondWindow.reset();
    EXPECT_EQ (first.session->plugin().getActiveEditor(), nullptr);
    EXPECT_EQ (second.session->plugin().getActiveEditor(), nullptr);
}

TEST_F (EditorWindowTest, HostWritesAPictureOfTheEditor)
{
    const auto folder = dataRoot.getChildFile ("shots");
    folder.createDirectory();
    const auto shot = [&] (const juce::String& name, juce::StringArray extra)
    {
        juce::StringArray command { TRELLUM_HOST_BINARY, "--plugin", builtBundle().getFullPathName(), "--bars", "1",
                                    "--settle", "200", "--editor-shot", folder.getChildFile (name).getFullPathName() };
        command.addArray (extra);
        juce::ChildProcess process;
        EXPECT_TRUE (process.start (command));
        const auto output = process.readAllProcessOutput();
        EXPECT_TRUE (process.waitForProcessToFinish (30000));
        EXPECT_EQ (process.getExitCode(), 0u) << output;
        return juce::ImageFileFormat::loadFrom (folder.getChildFile (name));
    };

    const auto plain = shot ("default.png", {});
    ASSERT_TRUE (showsEditorBackground (plain));

    // The host restores a saved state with bypass on before the window opens.
    Instance instance;
    ASSERT_NE (instance.session, nullptr);
    instance.session->setParameter ("global_bypass", 1.0f);
    const auto state = instance.session->getState();
    const auto stateFile = folder.getChildFile ("bypassed.state");
    ASSERT_TRUE (stateFile.replaceWithData (state.getData(), state.getSize()));
    const auto bypassed = shot ("bypassed.png", { "--load-state", stateFile.getFullPathName() });
    ASSERT_TRUE (showsEditorBackground (bypassed));
    const juce::Rectangle<int> panel (216, 16, 728, 360);
    EXPECT_LT (brightness (bypassed, panel), 0.8 * brightness (plain, panel));

    // A click on "Browser" before the picture: the browser takes the right panel.
    const auto browser = shot ("browser.png", { "--click", "60,78" });
    ASSERT_TRUE (showsEditorBackground (browser));
    // Its rows and its highlighted current row replace the slots: a tenth of the panel differs at least.
    EXPECT_GT (differingPixels (browser, plain, panel), panel.getWidth() * panel.getHeight() / 10);

    // Bad gestures are refused before anything opens.
    juce::ChildProcess refused;
    ASSERT_TRUE (refused.start (juce::StringArray { TRELLUM_HOST_BINARY, "--plugin", builtBundle().getFullPathName(),
                                                    "--click", "60,78" }));
    refused.readAllProcessOutput();
    EXPECT_TRUE (refused.waitForProcessToFinish (30000));
    EXPECT_EQ (refused.getExitCode(), 2u);
}
