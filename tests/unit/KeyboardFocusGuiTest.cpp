// The keyboard in the editor, typed as a user types it: real key events through
// the X server into the editor's window, dispatched by JUCE to the focused
// component (and, unused, its parents; an unused Tab moves the focus), with the
// pointer's clicks made the same way.

#include "EditorFixture.h"

#include "UI/Layout/ClearableEditor.h"
#include "UI/Layout/TooltipSettingControl.h"
#include "UI/Theme/ThemePalette.h"

#include <vector>

namespace
{
    using B = PresetBrowser::HeaderButton;

    class KeyboardFocusTest : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            ASSERT_NE (editor, nullptr);
            settle();
        }

        // A left click on a point of a part, through the X server.
        void click (juce::Component& part, juce::Point<float> at)
        {
            ASSERT_TRUE (GuiTest::windowMouseEvent (part, at, juce::ModifierKeys::leftButtonModifier));
            ASSERT_TRUE (GuiTest::windowMouseEvent (part, at, {}));
            settle();
        }

        void click (juce::Component& part) { click (part, part.getLocalBounds().getCentre().toFloat()); }

        void key (const juce::String& name)
        {
            ASSERT_TRUE (GuiTest::windowKeyPress (*editor, name)) << name;
            settle();
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
                key (juce::String::charToString (c));
        }

        EmbeddedModal& modal() { return editor->getModal(); }
        PresetBrowser& browser() { return editor->getPresetBrowser(); }
        SequencerBlock& sequencerBlock() { return editor->getSequencerController().getBlock(); }

        static juce::Component* focused() { return juce::Component::getCurrentlyFocusedComponent(); }

        bool focusIsInDialog()
        {
            auto* f = focused();
            return f != nullptr && (f == &modal() || modal().isParentOf (f));
        }

        // What has the focus: a button's caption, "field", "switch" (the Settings
        // page's On/Off), or empty for anything else.
        static juce::String focusedControl()
        {
            if (auto* button = dynamic_cast<juce::Button*> (focused()))
                return button->getButtonText();
            if (dynamic_cast<ClearableEditor*> (focused()) != nullptr)
                return "field";
            if (dynamic_cast<TooltipSettingControl*> (focused()) != nullptr)
                return "switch";
            return {};
        }

        bool waitForDialog (bool shown)
        {
            return GuiTest::pumpUntil ([this, shown] { return modal().isVisible() == shown; });
        }

        // The header's logo opens the information dialog on its Settings page.
        void openSettings()
        {
            click (editor->getHeader(), { 18.0f, 18.0f });
            ASSERT_TRUE (waitForDialog (true));
        }

        void openBrowser()
        {
            click (editor->getToolbar().getBrowserButton());
            ASSERT_TRUE (GuiTest::pumpUntil ([this] { return browser().isShowing(); }));
        }

        // Saves the current state as a user preset through the browser's Save As, typed.
        void saveUserPreset (const juce::String& name)
        {
            openBrowser();
            click (browser().getHeaderButton (B::saveAs));
            ASSERT_TRUE (waitForDialog (true));
            type (name);
            key ("Return");
            ASSERT_TRUE (waitForDialog (false));
            ASSERT_EQ (browser().getCurrentPreset().name, name);
        }

        juce::File userPreset (const juce::String& name) const
        {
            return dataRoot->root().getChildFile ("DORVANE/Trellum/Presets/User/" + name + ".preset");
        }

        // A change in the undo history that is not the opening state.
        void makeAnUndoStep()
        {
            click (editor->getSidechainBlock().getLimiterButton());
            flushUndo();
            ASSERT_TRUE (processor->getUndoManager().canUndo());
        }

        // Whether the focus outline is drawn along the top and left edges of a part
        // (or of an area of it).
        bool showsFocusOutline (const juce::Image& shot, juce::Component& part) { return showsFocusOutline (shot, part, part.getLocalBounds()); }

        bool showsFocusOutline (const juce::Image& shot, juce::Component& part, juce::Rectangle<int> partArea)
        {
            const auto area = editor->getLocalArea (&part, partArea);
            const auto text = Theme::getPalette()[Theme::Palette::text];
            return GuiTest::nearColour (shot.getPixelAt (area.getCentreX(), area.getY()), text, 8)
                   && GuiTest::nearColour (shot.getPixelAt (area.getX(), area.getCentreY()), text, 8);
        }
    };
}

// Tab stays inside each dialog, cycling its own controls in order, however often
// it is pressed; Escape then answers the dialog and nothing behind it changed.
TEST_F (KeyboardFocusTest, TabCyclesTheDialogsOwnControlsOnly)
{
    saveUserPreset ("groove");

    struct Case
    {
        const char* name;
        std::function<void()> open;
        // The focus stops after each Tab, from the dialog's opening focus on.
        std::vector<juce::String> stops;
    };
    const std::vector<Case> cases = {
        { "Settings page", [this] { openSettings(); }, { "switch", "Done", "switch", "Done" } },
        { "Delete question", [this] { click (browser().getHeaderButton (B::remove)); }, { "Cancel", "OK", "Cancel", "OK" } },
        // The name field comes first; the dialog opens with the focus in it.
        { "Save As", [this] { click (browser().getHeaderButton (B::saveAs)); }, { "Cancel", "OK", "field", "Cancel" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto before = stateBlob();
        c.open();
        ASSERT_TRUE (waitForDialog (true));
        ASSERT_TRUE (focusIsInDialog());

        for (const auto& stop : c.stops)
        {
            key ("Tab");
            EXPECT_TRUE (focusIsInDialog()) << "after Tab the focus is on " << (focused() != nullptr ? focused()->getName() : "nothing");
            EXPECT_EQ (focusedControl(), stop);
        }
        key ("shift+Tab");
        EXPECT_TRUE (focusIsInDialog());

        key ("Escape");
        EXPECT_TRUE (waitForDialog (false));
        EXPECT_EQ (stateBlob(), before) << "nothing behind the dialog ran";
        EXPECT_TRUE (userPreset ("groove").existsAsFile());
    }
}

// Logo, Tab, Tab, Tab, Return: the Settings page's Done answers; Init behind it
// does not run, so the sound and the undo history stay. One more Tab and Return
// run nothing either (Previous, before).
TEST_F (KeyboardFocusTest, ReturnAfterTabsOnTheSettingsPageAnswersItAndKeepsTheSound)
{
    makeAnUndoStep();
    const auto before = stateBlob();
    const auto undoName = lastUndoName();
    const auto presetName = browser().getCurrentPreset().name;

    openSettings();
    for (int i = 0; i < 3; ++i)
        key ("Tab");
    EXPECT_EQ (focusedControl(), "switch");
    key ("Return");
    EXPECT_TRUE (waitForDialog (false)) << "Return answered the dialog";

    key ("Tab");
    key ("Return");
    GuiTest::pumpFor (100);

    EXPECT_EQ (stateBlob(), before);
    EXPECT_TRUE (processor->getUndoManager().canUndo()) << "the undo history is kept";
    EXPECT_EQ (lastUndoName(), undoName);
    EXPECT_EQ (browser().getCurrentPreset().name, presetName);
}

// The Settings page's On/Off switch is one of its controls: Tab reaches it, the
// arrow keys set it (and the settings file), Return still answers the page.
TEST_F (KeyboardFocusTest, TheTooltipsSwitchIsSetWithTheKeyboard)
{
    openSettings();
    key ("Tab");
    ASSERT_EQ (focusedControl(), "switch");
    auto* control = dynamic_cast<TooltipSettingControl*> (focused());
    ASSERT_TRUE (control->getValue());
    auto shot = GuiTest::snapshotAndWrite (*editor, "focus-settings-switch");
    EXPECT_TRUE (showsFocusOutline (shot, *control, control->getOnBounds())) << "the chosen segment shows the focus";
    EXPECT_FALSE (showsFocusOutline (shot, *control, control->getOffBounds()));

    key ("Right");
    EXPECT_FALSE (control->getValue());
    EXPECT_FALSE (editor->getHoverController().isEnabled());
    key ("space");
    EXPECT_TRUE (control->getValue());
    key ("Right");
    key ("Return");
    EXPECT_TRUE (waitForDialog (false));
    const auto settings = juce::JSON::parse (dataRoot->root().getChildFile ("DORVANE/Trellum/settings.json"));
    EXPECT_FALSE ((bool) settings.getProperty ("tooltips", true));
}

// In the Delete question Tab three times and Return: the focused Cancel answers;
// nothing behind (the browser's Random) loads, and the preset stays.
TEST_F (KeyboardFocusTest, ReturnPressesTheFocusedButtonOfTheDeleteQuestion)
{
    saveUserPreset ("groove");
    const auto before = stateBlob();

    click (browser().getHeaderButton (B::remove));
    ASSERT_TRUE (waitForDialog (true));
    for (int i = 0; i < 3; ++i)
        key ("Tab");
    EXPECT_EQ (focusedControl(), "Cancel");
    key ("Return");
    EXPECT_TRUE (waitForDialog (false));

    EXPECT_EQ (browser().getCurrentPreset().name, "groove");
    EXPECT_TRUE (userPreset ("groove").existsAsFile());
    EXPECT_EQ (stateBlob(), before);

    // Tab twice to OK: Return presses it, and the preset goes.
    click (browser().getHeaderButton (B::remove));
    ASSERT_TRUE (waitForDialog (true));
    key ("Tab");
    key ("Tab");
    EXPECT_EQ (focusedControl(), "OK");
    key ("Return");
    EXPECT_TRUE (waitForDialog (false));
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return ! userPreset ("groove").exists(); }));
}

// A click on a button leaves no keyboard focus on it: after a click on the
// sequencer's Random, Return does not randomise the steps again.
TEST_F (KeyboardFocusTest, AClickedButtonTakesNoFocusThatReturnWouldPress)
{
    auto& random = sequencerBlock().getRandomButton();
    ASSERT_TRUE (random.isEnabled()) << "the opening preset has the sequencer on";

    const auto steps = [this]
    {
        std::vector<float> values;
        for (int i = 0; i < 8; ++i)
            values.push_back (parameterValue (ParameterIds::stepPattern[i]));
        return values;
    };

    click (random);
    const auto randomised = steps();
    EXPECT_FALSE (random.hasKeyboardFocus (false));
    for (int i = 0; i < 3; ++i)
        key ("Return");
    GuiTest::pumpFor (100);
    EXPECT_EQ (steps(), randomised) << "Return randomised the steps again";

    // Every other kind of button of the editor alike.
    std::vector<juce::Button*> buttons = { &sequencerBlock().getResetButton(),
                                           &editor->getSidechainBlock().getScButton(),
                                           &editor->getSidechainBlock().getLimiterButton(),
                                           &editor->getBypassBlock().getButton() };
    for (auto* button : buttons)
    {
        click (*button);
        EXPECT_EQ (focused(), nullptr) << button->getButtonText() << " took the focus";
        if (button == &editor->getBypassBlock().getButton())
            click (*button);
    }
    openBrowser();
    EXPECT_FALSE (editor->getToolbar().getBrowserButton().hasKeyboardFocus (false));
}

// The focus comes back to where it was when a dialog closes: to the search field
// that had it; with none before, to no control at all (Return then presses nothing).
TEST_F (KeyboardFocusTest, ClosingADialogGivesTheFocusBack)
{
    openBrowser();
    auto* search = browser().getSearchEditor();
    ASSERT_NE (search, nullptr);
    click (*search);
    ASSERT_TRUE (search->hasKeyboardFocus (true));

    openSettings();
    EXPECT_TRUE (focusIsInDialog());
    key ("Escape");
    ASSERT_TRUE (waitForDialog (false));
    EXPECT_TRUE (search->hasKeyboardFocus (true));

    search->giveAwayKeyboardFocus();
    ASSERT_EQ (focused(), nullptr);
    openSettings();
    key ("Return");
    ASSERT_TRUE (waitForDialog (false));
    EXPECT_EQ (focused(), nullptr);
}

// A control that has the keyboard focus shows it, and so does the dialog button
// Return presses while the focus is in the dialog's field: Return presses nothing
// unseen. Pictures: focus-save-dialog-*.png and focus-editor.png.
TEST_F (KeyboardFocusTest, TheFocusOutlineShowsWhatReturnPresses)
{
    openBrowser();
    click (browser().getHeaderButton (B::saveAs));
    ASSERT_TRUE (waitForDialog (true));
    auto* ok = modalButton ("OK");
    auto* cancel = modalButton ("Cancel");
    ASSERT_TRUE (ok != nullptr && cancel != nullptr);

    auto shot = GuiTest::snapshotAndWrite (*editor, "focus-save-dialog-field");
    EXPECT_TRUE (showsFocusOutline (shot, *ok)) << "Return in the field answers OK";
    EXPECT_FALSE (showsFocusOutline (shot, *cancel));

    key ("Tab");
    ASSERT_TRUE (cancel->hasKeyboardFocus (false));
    shot = GuiTest::snapshotAndWrite (*editor, "focus-save-dialog-cancel");
    EXPECT_TRUE (showsFocusOutline (shot, *cancel));
    EXPECT_FALSE (showsFocusOutline (shot, *ok)) << "Return presses Cancel now";
    key ("Escape");
    ASSERT_TRUE (waitForDialog (false));

    // In the editor: a button reached with Tab from the focused search field.
    click (*browser().getSearchEditor());
    juce::Button* button = nullptr;
    for (int i = 0; i < 30 && button == nullptr; ++i)
    {
        key ("Tab");
        button = dynamic_cast<juce::Button*> (focused());
    }
    ASSERT_NE (button, nullptr) << "Tab from the search field reaches a button";
    shot = GuiTest::snapshotAndWrite (*editor, "focus-editor");
    EXPECT_TRUE (showsFocusOutline (shot, *button)) << button->getButtonText();
    auto& other = button != &sequencerBlock().getResetButton() ? (juce::Button&) sequencerBlock().getResetButton()
                                                                 : (juce::Button&) editor->getToolbar().getBrowserButton();
    EXPECT_FALSE (showsFocusOutline (shot, other)) << "only the focused button";
}

// Keys the plug-in does not use are left to the host (JUCE's dispatch reports them
// unused), with and without a dialog; Tab with nothing focused too.
TEST_F (KeyboardFocusTest, UnusedKeysStillGoToTheHost)
{
    auto* peer = editor->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto unused = [peer] (const juce::KeyPress& k) { return ! peer->handleKeyPress (k); };

    ASSERT_EQ (focused(), nullptr);
    EXPECT_TRUE (unused (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (unused (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (unused (juce::KeyPress (juce::KeyPress::tabKey)));
    EXPECT_TRUE (unused (juce::KeyPress (juce::KeyPress::spaceKey, {}, ' ')));

    openSettings();
    EXPECT_TRUE (unused (juce::KeyPress ('a', {}, 'a')));
    EXPECT_TRUE (unused (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_FALSE (unused (juce::KeyPress (juce::KeyPress::tabKey))) << "Tab moves the dialog's focus";
    EXPECT_FALSE (unused (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (modal().isVisible());
}

// Activating the window gives no control the focus; with a dialog up, the focus
// goes into the dialog.
TEST_F (KeyboardFocusTest, ActivatingTheWindowFocusesNoControlBehindADialog)
{
    ASSERT_TRUE (sequencerBlock().getRandomButton().isEnabled());
    GuiTest::deactivateWindows();
    key ("Return");
    EXPECT_EQ (focused(), nullptr) << "activation focused a control";

    openSettings();
    ASSERT_TRUE (focusIsInDialog());
    // A control behind the dialog that grabs the focus does not keep it.
    sequencerBlock().getRandomButton().grabKeyboardFocus();
    EXPECT_TRUE (focusIsInDialog());
    GuiTest::deactivateWindows();
    key ("Tab");
    EXPECT_TRUE (focusIsInDialog());
    key ("Escape");
    EXPECT_TRUE (waitForDialog (false));
}
