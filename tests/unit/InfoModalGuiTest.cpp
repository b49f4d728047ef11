/*
 * Drives the information dialog with simulated clicks and key presses while a loopback HTTP server
 * answers its update check. Shell wires up the dialog, its controller, the header, the hover help
 * and the checker; the fixture owns what has to outlive a shell, such as the server, the temporary
 * data root and the recorder of opened links. A typical case chooses the server's reply, makes a
 * shell, runs the check until its result has arrived, opens a page and inspects tabs, captions,
 * text and opened links. The reply has to be chosen before the check starts, because the server
 * asks for it when a request comes in. The on/off control for tooltips also has a case of its own,
 * without a shell.
 */
#include "Network/NetworkRequestRegistry.h"
#include "Presets/PresetFolders.h"
#include "UI/Layout/HoverInfoPanel.h"
#include "UI/Layout/InfoModalController.h"
#include "UI/Layout/SettingsFile.h"
#include "UI/Layout/TooltipSettingControl.h"
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/ThemePalette.h"

#include "GuiTestSupport.h"
#include "LoopbackHttpServer.h"
#include "TemporaryDataRoot.h"
#include "UrlRecorder.h"

#include <gtest/gtest.h>

namespace
{
    using Reply = LoopbackHttpServer::Reply;

    // The host that download paths are joined to: "/files/setup.exe" becomes an https link on this
    // host, not on the loopback server that delivered the manifest.
    const juce::String maker = "dorvane.example";

    Reply manifest (const juce::String& json)
    {
        return Reply::text (200, json);
    }

    // Both manifests name a version above the header's 1.0.60 and differ in the artifact key
    // alone. The cases below expect a link from "linux" and none from "win".
    const juce::String newerWithLink = R"({"latestVersion": "1.0.61", "artifacts": {"linux": "/files/setup.exe"}})";
    const juce::String newerWithoutLink = R"({"latestVersion": "1.0.61", "artifacts": {"win": "/files/setup.exe"}})";

    // The parts of the editor that the information modal works with, placed
    // and torn down as the editor does.
    struct Shell : public juce::Component
    {
        explicit Shell (UpdateSource source) : checker (std::move (source))
        {
            // The size has to be set first, since the modal below takes its bounds from it.
            setSize (960, 540);
            addAndMakeVisible (header);
            header.setBounds (16, 16, 184, 36);
            // The modal and the hover panel are added without being made visible; they appear when
            // they have something to show.
            addChildComponent (modal);
            modal.setBounds (getLocalBounds());
            addChildComponent (hoverPanel);
            modal.setLookAndFeel (&lookAndFeel);
            lookAndFeel.applyTheme();
            // Reads the saved tooltip choice and passes it on to the hover controller, so a shell
            // made after help was switched off starts with it off, before a page is opened.
            infoModal.loadSettings();
        }

        ~Shell() override
        {
            // Cancelling comes before closing the pool, so that a job blocked on a silent server
            // can end before close waits for it. Both run in the destructor's body, while the
            // checker and the other members still exist.
            cancelAllNetworkRequests();
            pool.close (NetworkJobPool::closeWaitMs);
            // Detaches the modal while both objects are alive; a component must not keep pointing
            // to a look-and-feel that is gone.
            modal.setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (Theme::getPalette()[Theme::Palette::background]); }

        // The order of these members matters. The hover controller is built from the panel, and
        // the modal's controller from the four objects above it, so they must be declared first.
        // Destruction runs in reverse: the pool goes first, each controller goes before the parts
        // it was given, and the look-and-feel goes last.
        CustomLookAndFeel lookAndFeel;
        PluginHeader header;
        EmbeddedModal modal;
        HoverInfoPanel hoverPanel;
        HoverInfoController hover { hoverPanel, *this };
        UpdateChecker checker;
        InfoModalController infoModal { modal, header, hover, checker };
        NetworkJobPool pool;
    };

    // Searches depth first, testing each child before its descendants, and returns the first match
    // or null. The root itself is not tested, and an empty predicate accepts the first component
    // of the type.
    template <typename ComponentType>
    ComponentType* findChild (juce::Component& root, const std::function<bool (ComponentType&)>& matches = {})
    {
        for (auto* child : root.getChildren())
        {
            if (auto* typed = dynamic_cast<ComponentType*> (child))
                if (! matches || matches (*typed))
                    return typed;

            // Also reached by a child of the right type that the predicate rejected, so a match
            // nested inside it is still found.
            if (auto* found = findChild<ComponentType> (*child, matches))
                return found;
        }
        return nullptr;
    }

    // Compares the whole caption and returns null if no button has it; callers that dereference
    // the result at once need the right page to be open.
    juce::Button* findButton (juce::Component& root, const juce::String& caption)
    {
        return findChild<juce::Button> (root, [&] (juce::Button& b) { return b.getButtonText() == caption; });
    }

    // Looks at direct children only and keeps their order, so comparing the result also checks the
    // order of the buttons.
    juce::StringArray buttonCaptions (juce::Component& root)
    {
        juce::StringArray captions;
        for (auto* child : root.getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child))
                captions.add (button->getButtonText());
        return captions;
    }

    // Joins the texts of the visible direct child labels with "|", so "A|B" means two labels, in
    // child order. Hidden labels are left out.
    juce::String visibleText (juce::Component& root)
    {
        juce::StringArray texts;
        for (auto* child : root.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                if (label->isVisible())
                    texts.add (label->getText());
        return texts.joinIntoString ("|");
    }

    void clickCentre (juce::Component& component)
    {
        GuiTest::click (component, component.getLocalBounds().getCentre().toFloat());
    }

    void clickTab (EmbeddedModal& modal, int index)
    {
        // A failed assertion returns from this helper only: the failure is recorded, but the
        // calling test goes on.
        ASSERT_LT (index, modal.getTabBounds().size());
        GuiTest::click (modal, modal.getTabBounds()[index].getCentre().toFloat());
    }

    struct InfoModal : public ::testing::Test
    {
        // Stops requests that an earlier test may have left behind, before this one starts its
        // own.
        void SetUp() override { cancelAllNetworkRequests(); }

        // A shell whose update check asks the loopback server for the manifest.
        std::unique_ptr<Shell> makeShell (const juce::String& manifestPath = "/manifest.json")
        {
            return std::make_unique<Shell> (UpdateSource { server.getUrl (manifestPath), maker, updatePlatformKey });
        }

        // Runs the shell's update check and waits for its result.
        void checkForUpdate (Shell& shell)
        {
            // The header's version text is what the manifest's version is compared with.
            shell.checker.start (shell.pool, shell.header.getVersionText());
            ASSERT_TRUE (shell.checker.isRunning());
            // Waits by running the message loop, for at most ten seconds. Callers inspect the
            // header and the tabs right after this returns, so those must be up to date once the
            // checker stops running.
            ASSERT_TRUE (GuiTest::pumpUntil ([&] { return ! shell.checker.isRunning(); }, 10000));
        }

        // Declared first, so the JUCE runtime exists before the other members and is shut down
        // after them.
        const juce::ScopedJuceInitialiser_GUI messageLoop;
        TemporaryDataRoot data;
        ScopedUrlRecorder browser;
        // Declared before the server, whose handler calls it: the server is destroyed first and
        // cannot reach a reply that is gone. The handler looks it up at each request, so a test
        // can replace it after the server has started.
        std::function<Reply (const juce::String&)> reply = [] (const juce::String&) { return manifest (newerWithLink); };
        LoopbackHttpServer server { [this] (const juce::String& path) { return reply (path); } };
    };
}

TEST_F (InfoModal, MenuWithoutUpdateShowsSettingsWithTwoTabs)
{
    auto shell = makeShell();
    // firstTab means whichever page is leftmost: Settings here, Update once a newer version is
    // known.
    shell->infoModal.openInfoModal (InfoPage::firstTab);

    EXPECT_TRUE (shell->modal.isVisible());
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::settings);
    EXPECT_EQ (shell->modal.getTabBounds().size(), 2);
    EXPECT_EQ (visibleText (shell->modal), "Trellum|Tooltips");
    EXPECT_EQ (buttonCaptions (shell->modal), juce::StringArray ("Done"));
    EXPECT_NE (findChild<TooltipSettingControl> (shell->modal), nullptr);

    const auto options = shell->infoModal.buildInfoPage (InfoPage::settings);
    EXPECT_EQ (options.tabs, juce::StringArray ("Settings", "About"));
    EXPECT_EQ (options.selectedTab, 0);
    // The same 28 pixels that the tooltip control is given as its height on this page.
    EXPECT_EQ (options.contentHeight, 28);

    GuiTest::snapshotAndWrite (*shell, "info-settings");
}

TEST_F (InfoModal, UpdatePageRequestedWithoutUpdateShowsSettings)
{
    auto shell = makeShell();
    shell->infoModal.openInfoModal (InfoPage::update);
    // Without an update there is no Update tab to select, so the request falls back to Settings.
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::settings);
    EXPECT_EQ (shell->modal.getTabBounds().size(), 2);
}

TEST_F (InfoModal, AboutPageShowsTheVersion)
{
    auto shell = makeShell();
    shell->infoModal.openInfoModal (InfoPage::about);

    EXPECT_EQ (visibleText (shell->modal),
               "Trellum|Pattern-based groove engine for volume, width, pan, pitch, time & grain.\n\nVersion 1.0.60 Beta");
    GuiTest::snapshotAndWrite (*shell, "info-about");

    // Escape must close the modal and also end the controller's own record that its dialog is
    // showing.
    GuiTest::pressKey (shell->modal, juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_FALSE (shell->modal.isVisible());
    EXPECT_FALSE (shell->infoModal.isInfoModalShowing());
    EXPECT_TRUE (browser.opened.isEmpty());
}

TEST_F (InfoModal, TabClicksSwitchPagesInsideTheOpenModal)
{
    auto shell = makeShell();
    shell->infoModal.openInfoModal (InfoPage::firstTab);

    clickTab (shell->modal, 1);
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::about);
    EXPECT_TRUE (shell->modal.isVisible());
    EXPECT_TRUE (shell->infoModal.isInfoModalShowing());
    EXPECT_EQ (buttonCaptions (shell->modal), juce::StringArray ("Done"));

    clickTab (shell->modal, 1); // the selected tab: nothing
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::about);

    clickTab (shell->modal, 0);
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::settings);

    clickCentre (*findButton (shell->modal, "Done"));
    EXPECT_FALSE (shell->modal.isVisible());
    EXPECT_TRUE (browser.opened.isEmpty());

    // The page survives closing and reopening.
    shell->infoModal.refreshInfoModal();
    // Refreshing rebuilds a dialog that is open; a closed one must stay closed.
    EXPECT_FALSE (shell->modal.isVisible());
}

TEST_F (InfoModal, NewerVersionShowsTheDotAndTheUpdatePageFirst)
{
    auto shell = makeShell();
    checkForUpdate (*shell);

    EXPECT_TRUE (shell->checker.isDone());
    EXPECT_TRUE (shell->checker.isUpdateAvailable());
    EXPECT_EQ (shell->checker.getDownloadUrl(), "https://dorvane.example/files/setup.exe");
    EXPECT_TRUE (shell->header.isUpdateAvailable());

    // The red dot is drawn after the site line.
    const auto image = GuiTest::snapshotAndWrite (*shell, "info-dot");
    // The dot's position is relative to the header, while the snapshot covers the whole shell, so
    // the header's offset of (16, 16) is added.
    const auto dot = shell->header.getGeometry().dot.getCentre().roundToInt() + shell->header.getPosition();
    const auto pixel = juce::Colour (GuiTest::pixel (image, dot.x, dot.y));
    // Limits rather than an exact colour: red above 160 and green below 96 of 255 is clearly red,
    // whatever the precise shade.
    EXPECT_GT (pixel.getRed(), 0xa0) << pixel.toDisplayString (true);
    EXPECT_LT (pixel.getGreen(), 0x60) << pixel.toDisplayString (true);

    shell->infoModal.openInfoModal (InfoPage::firstTab);
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::update);
    EXPECT_EQ (shell->modal.getTabBounds().size(), 3);
    EXPECT_EQ (visibleText (shell->modal), "Trellum|A newer version of Trellum is available.");
    EXPECT_EQ (buttonCaptions (shell->modal), juce::StringArray ("Later", "Download"));
    GuiTest::snapshotAndWrite (*shell, "info-update");

    clickCentre (*findButton (shell->modal, "Download"));
    EXPECT_FALSE (shell->modal.isVisible());
    // Comparing the whole list shows that exactly one link was opened, and which.
    EXPECT_EQ (browser.opened, juce::StringArray ("https://dorvane.example/files/setup.exe"));
}

TEST_F (InfoModal, OnlyDownloadOpensTheLink)
{
    auto shell = makeShell();
    checkForUpdate (*shell);
    ASSERT_TRUE (shell->checker.isUpdateAvailable());

    struct Case
    {
        const char* name;
        std::function<void (Shell&)> answer;
        bool opens;
    };

    // Return counts as pressing Download. In the replacement case, show puts an empty dialog in
    // place of the Update page, and neither that nor the dismissal after it may count as consent
    // to open the link.
    const Case cases[] = {
        { "Escape", [] (Shell& s) { GuiTest::pressKey (s.modal, juce::KeyPress (juce::KeyPress::escapeKey)); }, false },
        { "Later", [] (Shell& s) { clickCentre (*findButton (s.modal, "Later")); }, false },
        { "right click on Download", [] (Shell& s) { GuiTest::rightClick (*findButton (s.modal, "Download"), { 10.0f, 10.0f }); }, false },
        { "replaced by another dialog", [] (Shell& s) { s.modal.show ({}, {}); s.modal.dismiss(); }, false },
        { "Return", [] (Shell& s) { GuiTest::pressKey (s.modal, juce::KeyPress (juce::KeyPress::returnKey)); }, true },
        { "Download", [] (Shell& s) { clickCentre (*findButton (s.modal, "Download")); }, true },
    };

    for (const auto& c : cases)
    {
        // The recorder collects links across cases, so it is emptied for each one.
        browser.opened.clear();
        shell->infoModal.openInfoModal (InfoPage::update);
        // Makes sure that the Update page is really up; otherwise a case that expects no link
        // would pass without testing anything.
        ASSERT_EQ (shell->infoModal.getInfoPage(), InfoPage::update) << c.name;

        c.answer (*shell);
        EXPECT_EQ (browser.opened.size(), c.opens ? 1 : 0) << c.name;
        // A right click does not answer the dialog, so it is closed here before the next case
        // opens it again.
        shell->modal.dismiss();
    }
}

TEST_F (InfoModal, NewerVersionWithoutLinkOffersNoDownload)
{
    reply = [] (const juce::String&) { return manifest (newerWithoutLink); };
    auto shell = makeShell();
    checkForUpdate (*shell);

    // The version alone decides whether there is an update; a missing link changes the text and
    // the buttons, not the dot.
    EXPECT_TRUE (shell->checker.isUpdateAvailable());
    EXPECT_TRUE (shell->checker.getDownloadUrl().isEmpty());
    EXPECT_TRUE (shell->header.isUpdateAvailable());

    shell->infoModal.openInfoModal (InfoPage::update);
    EXPECT_EQ (buttonCaptions (shell->modal), juce::StringArray ("Done"));
    EXPECT_EQ (visibleText (shell->modal), "Trellum|A newer version of Trellum is available.\n\nGet it from dorvane.example.");
    GuiTest::snapshotAndWrite (*shell, "info-update-no-link");

    // Return now triggers Done, so it closes the dialog and opens nothing.
    GuiTest::pressKey (shell->modal, juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_FALSE (shell->modal.isVisible());
    EXPECT_TRUE (browser.opened.isEmpty());
}

TEST_F (InfoModal, FailedOrEqualChecksShowNoUpdate)
{
    struct Case
    {
        const char* name;
        Reply reply;
        // Whether the check counts as completed: true for a readable manifest, even if its version
        // is not newer, false for an error status or a body that is no manifest.
        bool done;
    };

    // The 404 carries a valid manifest with a newer version, so the status has to be respected.
    // "1.0.9" is older than 1.0.60 because the parts compare as numbers, 9 < 60; compared as text,
    // "9" would come after "6" and look like an update.
    const Case cases[] = {
        { "404", Reply::text (404, newerWithLink), false },
        { "plain text", Reply::text (200, "Service unavailable"), false },
        { "same version", manifest (R"({"latestVersion": "1.0.60", "artifacts": {"linux": "/a"}})"), true },
        { "older version", manifest (R"({"latestVersion": "1.0.9"})"), true },
    };

    for (const auto& c : cases)
    {
        reply = [&] (const juce::String&) { return c.reply; };
        auto shell = makeShell();
        checkForUpdate (*shell);

        EXPECT_EQ (shell->checker.isDone(), c.done) << c.name;
        EXPECT_FALSE (shell->checker.isUpdateAvailable()) << c.name;
        EXPECT_FALSE (shell->header.isUpdateAvailable()) << c.name;

        // A check that succeeded is not repeated; a failed one may be.
        shell->checker.start (shell->pool, shell->header.getVersionText());
        // After a failed case a second check is in flight when the shell goes out of scope; its
        // destructor cancels it.
        EXPECT_EQ (shell->checker.isRunning(), ! c.done) << c.name;
    }
}

TEST_F (InfoModal, UpdateArrivingWhileAboutIsOpenAddsTheUpdateTab)
{
    auto shell = makeShell();
    shell->infoModal.openInfoModal (InfoPage::about);
    ASSERT_EQ (shell->modal.getTabBounds().size(), 2);

    // The result arrives while the dialog is open and rebuilds its tabs: Settings, About becomes
    // Update, Settings, About. The About page stays selected, but its index moves from 1 to 2.
    checkForUpdate (*shell);

    EXPECT_TRUE (shell->modal.isVisible());
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::about);
    EXPECT_EQ (shell->modal.getTabBounds().size(), 3);
    EXPECT_EQ (shell->infoModal.buildInfoPage (InfoPage::about).selectedTab, 2);

    // Tab 2 is the selected one: clicking it changes nothing; tab 0 is Update.
    clickTab (shell->modal, 2);
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::about);
    clickTab (shell->modal, 0);
    EXPECT_EQ (shell->infoModal.getInfoPage(), InfoPage::update);
    EXPECT_EQ (buttonCaptions (shell->modal), juce::StringArray ("Later", "Download"));
}

TEST_F (InfoModal, ClosingDuringAHungCheckReturnsWithinOneSecond)
{
    reply = [] (const juce::String&)
    {
        Reply r;
        // The server takes the request and sends no answer, which leaves the job waiting.
        r.silent = true;
        return r;
    };

    auto shell = makeShell();
    shell->checker.start (shell->pool, shell->header.getVersionText());
    // Waits until the request has reached the server, so that the shell is destroyed while its job
    // really is blocked on the network.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return server.getNumRequests() == 1; }));
    shell->infoModal.openInfoModal (InfoPage::firstTab);

    const auto begin = juce::Time::getMillisecondCounterHiRes();
    // Runs the shell's destructor, which cancels the request and closes the pool; the time
    // measured is what a user would wait when closing the editor.
    shell.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - begin, 1000.0);
}

TEST_F (InfoModal, TooltipSettingIsReadAndWritten)
{
    auto shell = makeShell();
    // With no settings file yet in the fresh data root, tooltips are on.
    EXPECT_TRUE (shell->infoModal.areTooltipsEnabled());
    EXPECT_TRUE (shell->hover.isEnabled());

    shell->infoModal.openInfoModal (InfoPage::settings);
    auto* control = findChild<TooltipSettingControl> (shell->modal);
    ASSERT_NE (control, nullptr);
    EXPECT_EQ (control->getWidth(), 688);
    EXPECT_EQ (control->getHeight(), 28);

    // "On" while on: no change, nothing written.
    GuiTest::click (*control, control->getOnBounds().getCentre().toFloat());
    // The missing file is the evidence: choosing the value already set must not even save it
    // again.
    EXPECT_FALSE (SettingsFile::getFile().exists());

    // A press on "On" released over "Off", and a right click: nothing.
    control->mouseDown (GuiTest::mouseEvent (*control, control->getOnBounds().getCentre().toFloat(), juce::ModifierKeys::leftButtonModifier));
    // Called directly rather than through the click helper, because press and release have to land
    // on different halves. A change needs both on the same one.
    control->mouseUp (GuiTest::mouseEvent (*control, control->getOffBounds().getCentre().toFloat()));
    GuiTest::rightClick (*control, control->getOffBounds().getCentre().toFloat());
    EXPECT_TRUE (control->getValue());
    EXPECT_FALSE (SettingsFile::getFile().exists());

    // One click has to pass through the whole chain: the control's value, the controller's
    // setting, the hover help and the file.
    GuiTest::click (*control, control->getOffBounds().getCentre().toFloat());
    EXPECT_FALSE (control->getValue());
    EXPECT_FALSE (shell->infoModal.areTooltipsEnabled());
    EXPECT_FALSE (shell->hover.isEnabled());
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"tooltips": false})");
    GuiTest::snapshotAndWrite (*shell, "info-settings-off");

    // Another editor reads the choice; its Settings page starts on "Off".
    auto other = makeShell();
    EXPECT_FALSE (other->infoModal.areTooltipsEnabled());
    EXPECT_FALSE (other->hover.isEnabled());
    other->infoModal.openInfoModal (InfoPage::settings);
    EXPECT_FALSE (findChild<TooltipSettingControl> (other->modal)->getValue());

    // This control belongs to the first shell, whose Settings page has stayed open all along, so
    // the pointer is still valid.
    GuiTest::click (*control, control->getOnBounds().getCentre().toFloat());
    EXPECT_TRUE (shell->hover.isEnabled());
    EXPECT_EQ (SettingsFile::getFile().loadFileAsString(), R"({"tooltips": true})");
}

TEST (TooltipSettingControl, LayoutAndPaint)
{
    const juce::ScopedJuceInitialiser_GUI messageLoop;
    CustomLookAndFeel lookAndFeel;
    lookAndFeel.applyTheme();

    bool told = false;
    // The callback records being called; nothing below clicks, so layout and painting alone must
    // leave it untouched.
    TooltipSettingControl control (true, [&] (bool) { told = true; });
    control.setSize (200, 40);
    // The halves are 64 by 28 with a gap of 4, so the second starts at 68. They are centred in
    // height: (40 - 28) / 2 = 6.
    EXPECT_EQ (control.getOnBounds(), juce::Rectangle<int> (0, 6, 64, 28));
    EXPECT_EQ (control.getOffBounds(), juce::Rectangle<int> (68, 6, 64, 28));

    control.setSize (200, 10);
    // Centring would give (10 - 28) / 2 = -9; the top is held at 0 instead.
    EXPECT_EQ (control.getOnBounds().getY(), 0);

    control.setSize (140, 28);
    // Drawn at twice the size, so image coordinates are double those of the control: 68 * 2 is the
    // left edge of "Off".
    const auto image = GuiTest::snapshotAndWrite (control, "tooltip-setting-on", 2.0f);
    const auto& palette = Theme::getPalette();

    // Selected "On": the accent outline; unselected "Off": the plain border.
    EXPECT_EQ (juce::Colour (GuiTest::pixel (image, 0, 20)), palette[Theme::Palette::accent]);
    EXPECT_EQ (juce::Colour (GuiTest::pixel (image, 68 * 2, 20)), palette[Theme::Palette::border]);
    // The point (100, 2) of the control is midway across "Off" (68 + 32) and close to its top,
    // above the caption, so it shows the plain fill.
    EXPECT_EQ (juce::Colour (GuiTest::pixel (image, 100 * 2, 4)), palette[Theme::Palette::field]);

    juce::Array<juce::Rectangle<int>> rects;
    control.getDebugRects (rects);
    EXPECT_EQ (rects.size(), 2);
    EXPECT_FALSE (told);
}
