/*
 * Exercises EmbeddedModal, a dialog drawn inside the editor component, by showing it with small
 * option sets and checking its answers, child components, geometry, focus and pixels. The free
 * helpers build buttons, fields and options; the fixture owns a 960 by 540 editor with the modal
 * as its child and collects answers in one vector through the callbacks that record() makes. A
 * test shows a dialog, then drives it by key, click or direct call, and reads the vector. An
 * answer or a new page destroys the dialog's components, so pointers to buttons and fields have to
 * be looked up again after each. Keyboard focus needs a real window, so those tests use a derived
 * fixture that puts the editor on the desktop.
 */
#include "GuiTestSupport.h"
#include "UI/Layout/EmbeddedModal.h"
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/ThemePalette.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
    using Options = EmbeddedModal::Options;

    // A flat, known colour behind the modal, so that the snapshot test can work out exactly what a
    // pixel under the scrim should be.
    class Backdrop : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (Theme::getPalette()[Theme::Palette::background]); }
    };

    // A content component that paints a recognisable block.
    class Swatch : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            // The fill's brightest channel is 0x40, a brightness of about 0.25, so isTextPixel
            // ignores it; the outline below reaches 0xff and would count as text. Keep areas given
            // to a text measurement clear of the outline.
            g.fillAll (juce::Colour (0xff203040));
            g.setColour (juce::Colour (0xff5cdcff));
            g.drawRect (getLocalBounds(), 2);
        }
    };

    // The two flags sit side by side: a destructive button needs an explicit false for primary
    // first, as in button ("Delete", 2, false, true).
    EmbeddedModal::Button button (const juce::String& label, int result, bool primary = false, bool destructive = false)
    {
        return { label, result, primary, destructive };
    }

    // The parameters are ordered by how often the tests need them, not as in the aggregate: text
    // is second here, while Field takes the label second and the text third. The return line does
    // the swap.
    EmbeddedModal::Field field (const juce::String& name, const juce::String& text = {}, bool password = false,
                                bool readOnly = false, int maxLength = 0, const juce::String& label = {})
    {
        return { name, label, text, password, readOnly, maxLength };
    }

    // Leaves the default result, the cancel result and the key switches at the values Options
    // gives them; a test that depends on others sets them on the returned object.
    Options dialog (const juce::String& title, std::initializer_list<EmbeddedModal::Button> buttons,
                    const juce::String& message = {})
    {
        Options options;
        options.title = title;
        options.message = message;
        for (const auto& b : buttons)
            options.buttons.add (b);
        return options;
    }

    // One call of a result callback. The dialog name tells apart answers that land in the same
    // vector, so a test can check both who answered and in which order.
    struct Answer
    {
        juce::String dialog;
        int result;
        // A copy of the field texts, because the callback only gets a reference and the tests read
        // the values after the dialog has closed.
        juce::StringPairArray values;
    };

    // Tells light captions from the dark theme behind them. Brightness is the largest colour
    // channel as a fraction of 255, so 0.45 is passed from a channel value of 115 upwards.
    bool isTextPixel (juce::Colour c)
    {
        return c.getBrightness() > 0.45f;
    }
}

// Owns the components and the answer list for the tests. The modal is called directly, without a
// window, unless a test puts the editor on the desktop itself.
class EmbeddedModalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.setSize (960, 540);
        // Added without being made visible, so it is show() that reveals the modal, and
        // isVisible() can serve as the test for an open dialog.
        editor.addChildComponent (modal);
        // The editor must have its size by now: the modal copies these bounds once, and the
        // expected card positions follow from 960 by 540.
        modal.setBounds (editor.getLocalBounds());
        modal.setLookAndFeel (&lookAndFeel);
    }

    // The modal only points at the look and feel, so the pointer is cleared before the fixture's
    // members start to go.
    void TearDown() override { modal.setLookAndFeel (nullptr); }

    // Makes a callback that files its answer under the given name. The name is captured by value
    // because the callback runs long after this call has returned.
    EmbeddedModal::ResultCallback record (const juce::String& name)
    {
        return [this, name] (int result, const juce::StringPairArray& values) { answers.push_back ({ name, result, values }); };
    }

    // Collects the modal's direct children of one type, in child order, hidden ones included.
    // Tests index into the result, so fields()[0] is the first field only while the modal adds
    // fields in the order of the options. The pointers die with the page that owns them.
    template <typename Type>
    juce::Array<Type*> children()
    {
        juce::Array<Type*> found;
        for (auto* child : modal.getChildren())
            if (auto* typed = dynamic_cast<Type*> (child))
                found.add (typed);
        return found;
    }

    juce::Array<LeftOnlyTextButton*> buttons() { return children<LeftOnlyTextButton>(); }
    juce::Array<ClearableEditor*> fields() { return children<ClearableEditor>(); }

    // Finds the first button with this exact caption, or null if the open dialog has none. Look it
    // up anew after each show(), since buttons are rebuilt with the dialog.
    LeftOnlyTextButton* buttonNamed (const juce::String& label)
    {
        for (auto* b : buttons())
            if (b->getButtonText() == label)
                return b;
        return nullptr;
    }

    // Hidden labels are skipped, so a text that remains in a label which is not on display does
    // not count as shown.
    juce::StringArray visibleLabelTexts()
    {
        juce::StringArray texts;
        for (auto* label : children<juce::Label>())
            if (label->isVisible())
                texts.add (label->getText());
        return texts;
    }

    juce::Label* labelWithText (const juce::String& text)
    {
        for (auto* label : children<juce::Label>())
            if (label->isVisible() && label->getText() == text)
                return label;
        return nullptr;
    }

    // Hands the key to the modal itself, as if it had the focus. Keys typed into a field are sent
    // to that field with GuiTest::pressKey instead.
    bool press (int keyCode, juce::ModifierKeys mods = {})
    {
        return GuiTest::pressKey (modal, juce::KeyPress (keyCode, mods, 0));
    }

    // Tabs are areas of the modal, not child components, so the click goes to the modal at the
    // tab's centre, in the modal's own coordinates.
    void clickTab (int index, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int dx = 0)
    {
        const auto area = modal.getTabBounds()[index];
        GuiTest::click (modal, { (float) (area.getCentreX() + dx), (float) area.getCentreY() }, mods);
    }

    // Members are destroyed in reverse order, so the GUI scope, declared first, outlives the
    // components, and the look and feel outlives the modal that uses it.
    GuiTest::ScopedDesktopGui gui;
    CustomLookAndFeel lookAndFeel;
    Backdrop editor;
    EmbeddedModal modal;
    // Destroyed before the modal, while a stored callback may still point here through the
    // fixture. That works because a modal that is destroyed drops its callback without calling it,
    // which VisibilityIsReportedAndTeardownDropsTheCallback checks.
    std::vector<Answer> answers;
};

// Runs each set of buttons through the ways a dialog can end. The rules in short: a default result
// that matches no button becomes the last button's, a cancel result that matches none becomes the
// resolved default, and without buttons both are 0.
TEST_F (EmbeddedModalTest, ReturnEscapeClickAndReplacementAnswerAsTheResultRulesSay)
{
    struct Case
    {
        const char* name;
        std::vector<EmbeddedModal::Button> buttons;
        int defaultResult, cancelResult;
        // The results expected after those fallbacks, as opposed to the requested ones above.
        int onReturn, onEscape;
    };
    // In the third case 7 matches neither 0 nor 1, so Return gives the last button's 1, and cancel
    // 5 then takes that 1 too. In the fourth, default 0 matches "No", so cancel 9 becomes 0 and
    // not the last button's 2.
    const Case cases[] = {
        { "defaults", { button ("Cancel", 0), button ("OK", 1) }, 1, 0, 1, 0 },
        { "one button for everything", { button ("OK", 1) }, 1, 1, 1, 1 },
        { "unmatched results fall back to the last button", { button ("No", 0), button ("Yes", 1) }, 7, 5, 1, 1 },
        { "unmatched cancel falls back to the default", { button ("No", 0), button ("Yes", 1), button ("Later", 2) }, 0, 9, 0, 0 },
        { "swapped", { button ("Keep", 0), button ("Go", 1) }, 0, 1, 0, 1 },
        { "no buttons", {}, 1, 0, 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto options = dialog (c.name, {});
        for (const auto& b : c.buttons)
            options.buttons.add (b);
        options.defaultResult = c.defaultResult;
        options.cancelResult = c.cancelResult;

        modal.show (options, record ("return"));
        // The resolved results can be read while the dialog is open, before anything is answered.
        EXPECT_EQ (modal.getDefaultResult(), c.onReturn) << c.name;
        EXPECT_EQ (modal.getDismissResult(), c.onEscape) << c.name;
        EXPECT_TRUE (press (juce::KeyPress::returnKey)) << c.name;
        EXPECT_FALSE (modal.isVisible());

        modal.show (options, record ("escape"));
        EXPECT_TRUE (press (juce::KeyPress::escapeKey)) << c.name;

        modal.show (options, record ("replaced"));
        // Showing a second dialog over an open one forces the "replaced" answer, and dismissing
        // the second adds one of its own.
        modal.show (dialog ("next", {}), record ("next"));
        modal.dismiss();

        modal.show (options, record ("confirm"));
        modal.confirm();

        // In order: return, escape, replaced, next, confirm. Index 3 belongs to the helper dialog
        // "next", which is why the checks below go from 2 to 4.
        ASSERT_EQ (answers.size(), 5u) << c.name;
        EXPECT_EQ (answers[0].result, c.onReturn) << c.name;
        EXPECT_EQ (answers[1].result, c.onEscape) << c.name;
        EXPECT_EQ (answers[2].result, c.onEscape) << c.name << ": replaced answers the dismiss result";
        EXPECT_EQ (answers[4].result, c.onReturn) << c.name;

        // A click answers the button's own result, whatever the default.
        for (const auto& b : c.buttons)
        {
            // Leaves room for exactly one answer per click, so the size check also catches a click
            // that answers twice.
            answers.clear();
            modal.show (options, record ("click"));
            auto* component = buttonNamed (b.label);
            ASSERT_NE (component, nullptr);
            // The click destroys the button, so component must not be used below this line.
            GuiTest::click (*component, component->getLocalBounds().getCentre().toFloat());
            ASSERT_EQ (answers.size(), 1u);
            EXPECT_EQ (answers[0].result, b.result) << c.name << " " << b.label;
            EXPECT_FALSE (modal.isVisible());
            EXPECT_TRUE (buttons().isEmpty()) << "the buttons go with the dialog";
        }
        answers.clear();
    }

    // The last dialog has been answered and the modal is hidden, so there is no callback left for
    // this result to reach.
    modal.finish (3);
    EXPECT_TRUE (answers.empty()) << "finishing without a dialog does nothing";
}

// The checks run inside the first dialog's callback, in the middle of the second show(). At that
// moment the old dialog must be closed and its buttons gone, with nothing of the new one visible
// yet.
TEST_F (EmbeddedModalTest, ShowAnswersTheOpenDialogBeforeBuildingTheNextOne)
{
    bool checked = false;
    modal.show (dialog ("First", { button ("Cancel", 0), button ("OK", 1) }, "First message"),
                [&] (int result, const juce::StringPairArray&)
                {
                    EXPECT_EQ (result, 0);
                    EXPECT_FALSE (modal.isVisible());
                    EXPECT_TRUE (buttons().isEmpty());
                    EXPECT_FALSE (visibleLabelTexts().contains ("Second"));
                    EXPECT_FALSE (visibleLabelTexts().contains ("Second message"));
                    checked = true;
                });
    modal.show (dialog ("Second", { button ("OK", 1) }, "Second message"), record ("second"));

    // Without this flag the test would pass even if the first callback were never called.
    EXPECT_TRUE (checked);
    EXPECT_TRUE (modal.isVisible());
    EXPECT_TRUE (visibleLabelTexts().contains ("Second"));
    EXPECT_EQ (buttons().size(), 1);
    // Only the second dialog records here, and it is still open.
    EXPECT_TRUE (answers.empty());
}

// One show() has to go on answering until no dialog is left open. A is dismissed with 0 and opens
// C, C is dismissed with 3 and opens D, D is dismissed with 4, and only then is B built. Stopping
// after A would lose the callbacks of C and D.
TEST_F (EmbeddedModalTest, EveryDialogOpenedInsideAnAnswerIsAnsweredWhenReplaced)
{
    // A's answer opens C, whose answer opens D. Showing B answers all three, each once.
    modal.show (dialog ("A", { button ("Cancel", 0), button ("OK", 1) }),
                [this] (int result, const juce::StringPairArray&)
                {
                    answers.push_back ({ "A", result, {} });
                    // This runs while show (B) is still on the stack, so show() has to be able to
                    // re-enter itself from a callback.
                    modal.show (dialog ("C", { button ("No", 2), button ("Yes", 3) }),
                                [this] (int r, const juce::StringPairArray&)
                                {
                                    answers.push_back ({ "C", r, {} });
                                    modal.show (dialog ("D", { button ("Close", 4) }), record ("D"));
                                });
                });
    modal.show (dialog ("B", { button ("OK", 1) }), record ("B"));

    ASSERT_EQ (answers.size(), 3u);
    EXPECT_EQ (answers[0].dialog, "A");
    EXPECT_EQ (answers[0].result, 0);
    EXPECT_EQ (answers[1].dialog, "C");
    EXPECT_EQ (answers[1].result, 3) << "C's cancel result matches no button: its default, the last button";
    EXPECT_EQ (answers[2].dialog, "D");
    // With a single button both fallbacks end at that button, so dismissing gives 4.
    EXPECT_EQ (answers[2].result, 4);
    EXPECT_TRUE (visibleLabelTexts().contains ("B"));

    // The position is in the button's own coordinates; buttons are at least 64 by 28, so 10, 10
    // lies inside any of them.
    GuiTest::click (*buttonNamed ("OK"), { 10, 10 });
    ASSERT_EQ (answers.size(), 4u);
    EXPECT_EQ (answers[3].dialog, "B");
    EXPECT_EQ (answers[3].result, 1);
}

// Here the answer comes from a click, not from a replacing show(). The new dialog must survive the
// end of the first one: closing afterwards would hide "Saved" at once.
TEST_F (EmbeddedModalTest, ADialogShownFromAnAnswerSimplyOpens)
{
    modal.show (dialog ("Save changes?", { button ("Discard", 2), button ("Save", 1) }),
                [this] (int result, const juce::StringPairArray&)
                {
                    answers.push_back ({ "prompt", result, {} });
                    modal.show (dialog ("Saved", { button ("OK", 1) }), record ("saved"));
                });
    GuiTest::click (*buttonNamed ("Save"), { 10, 10 });

    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0].result, 1);
    EXPECT_TRUE (modal.isVisible());
    EXPECT_TRUE (visibleLabelTexts().contains ("Saved"));
    EXPECT_EQ (buttons().size(), 1);
}

// A key the dialog does not use has to return false, so that it can travel on to whoever else
// handles keys. Modifiers count: only a bare Return or Escape belongs to the dialog.
TEST_F (EmbeddedModalTest, KeysPassThroughWhenNotTheirs)
{
    auto options = dialog ("Keys", { button ("Cancel", 0), button ("OK", 1) });
    options.escapeDismisses = false;
    modal.show (options, record ("keys"));

    EXPECT_FALSE (press (juce::KeyPress::escapeKey)) << "Escape is passed on when it does not dismiss";
    EXPECT_FALSE (press (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (press (juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier));
    EXPECT_FALSE (press (juce::KeyPress::returnKey, juce::ModifierKeys::altModifier));
    EXPECT_FALSE (press ('a'));
    EXPECT_TRUE (modal.isVisible());
    EXPECT_TRUE (answers.empty());

    options.escapeDismisses = true;
    options.returnConfirms = false;
    // The first dialog is still open, as none of its keys were taken, so this show() answers it.
    modal.show (options, record ("keys"));
    answers.clear(); // the first dialog's answer
    EXPECT_FALSE (press (juce::KeyPress::returnKey));
    EXPECT_FALSE (press (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE (modal.isVisible());
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0].result, 0);
}

// Sends the events straight to the button. The next test repeats the idea through a window, where
// press, drag and release are separate events.
TEST_F (EmbeddedModalTest, OnlyTheLeftButtonClicksAModalButton)
{
    modal.show (dialog ("Delete?", { button ("Cancel", 0), button ("Delete", 2, false, true) }), record ("delete"));
    auto* del = buttonNamed ("Delete");
    ASSERT_NE (del, nullptr);

    GuiTest::rightClick (*del, { 10, 10 });
    GuiTest::click (*del, { 10, 10 }, juce::ModifierKeys::middleButtonModifier);
    EXPECT_TRUE (answers.empty());
    EXPECT_TRUE (modal.isVisible());

    GuiTest::click (*del, { 10, 10 });
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0].result, 2);
}

TEST_F (EmbeddedModalTest, RealClicksThroughTheWindow)
{
    ASSERT_TRUE (GuiTest::showOnDesktop (editor));
    // A dialog needs the editor to be on the desktop already, since the events below enter through
    // its window.
    modal.show (dialog ("Delete?", { button ("Cancel", 0), button ("Delete", 2, false, true) }), record ("delete"));
    // Taken as a point and not as a pointer, because the click below destroys the button. Button
    // bounds are relative to the modal, which fills the editor from 0, 0, so they serve as editor
    // coordinates too.
    const auto del = buttonNamed ("Delete")->getBounds().getCentre().toFloat();
    // The card's centre lies well above the button row, so a release there is off every button.
    const auto outside = modal.getCardBounds().getCentre().toFloat();
    const auto left = juce::ModifierKeys::leftButtonModifier;

    // Right button: nothing. Pressed, dragged off and released elsewhere: nothing.
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, del, juce::ModifierKeys::rightButtonModifier));
    // An event without button modifiers means that no mouse button is held, so after a press it
    // acts as the release.
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, del));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, del, left));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, outside, left));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, outside));
    EXPECT_TRUE (answers.empty());

    // A left click answers, and the button it destroys is not touched afterwards.
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, del));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, del, left));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, del));
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0].result, 2);
    EXPECT_FALSE (modal.isVisible());
    // The base fixture does not take the editor off the desktop, so a test that puts it there has
    // to do so.
    editor.removeFromDesktop();
}

// The look of a button travels in its "buttonRole" property. An explicit primary flag wins over
// destructive; without any primary button, those whose result equals the default become primary,
// unless they are destructive.
TEST_F (EmbeddedModalTest, ButtonRoles)
{
    struct Case
    {
        std::vector<EmbeddedModal::Button> buttons;
        int defaultResult;
        juce::StringArray roles;
    };
    // In the third case the default is Cancel's 0, yet Cancel stays plain because Save is marked
    // primary. In the fourth, "Also" shares the default result 1 and stays plain for the same
    // reason. In the last nothing is marked, so both buttons with result 1 become primary.
    const Case cases[] = {
        { { button ("Cancel", 0), button ("Discard", 2, false, true) }, 2, { "", "destructive" } },
        { { button ("Cancel", 0), button ("Discard", 2, false, true) }, 0, { "primary", "destructive" } },
        { { button ("Cancel", 0), button ("Save", 1, true), button ("Discard", 2, false, true) }, 0,
          { "", "primary", "destructive" } },
        { { button ("Go", 1, true, true), button ("Also", 1) }, 1, { "primary", "" } },
        { { button ("A", 1), button ("B", 1) }, 1, { "primary", "primary" } },
    };
    for (const auto& c : cases)
    {
        Options options;
        for (const auto& b : c.buttons)
            options.buttons.add (b);
        options.defaultResult = c.defaultResult;
        // An empty callback is allowed; the next show() closes this dialog with nobody to tell.
        modal.show (options, {});

        const auto shown = buttons();
        ASSERT_EQ (shown.size(), c.roles.size());
        for (int i = 0; i < shown.size(); ++i)
        {
            EXPECT_EQ (shown[i]->getProperties()["buttonRole"].toString(), c.roles[i]) << shown[i]->getButtonText();
            EXPECT_EQ (shown[i]->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        }
    }
}

TEST_F (EmbeddedModalTest, FieldsTakeTheirSettings)
{
    Options options;
    options.fields.add (field ("default", {}, false, false, 0));
    options.fields.add (field ("short", {}, false, false, 30));
    options.fields.add (field ("negative", {}, false, false, -4));
    options.fields.add (field ("secret", "hunter2", true));
    options.fields.add (field ("id", "factory.default", false, true, 0, "Identifier"));
    modal.show (options, record ("fields"));

    const auto editors = fields();
    ASSERT_EQ (editors.size(), 5);
    const auto longText = juce::String::repeatedString ("x", 600);
    // A maximum of zero or less stands for the limit of 512, so 600 characters are cut to 512, 30
    // and 512.
    const int limits[] = { 512, 30, 512 };
    for (int i = 0; i < 3; ++i)
    {
        editors[i]->insertTextAtCaret (longText);
        EXPECT_EQ (editors[i]->getText().length(), limits[i]) << i;
    }
    editors[0]->clear();
    // The literal holds characters beyond ASCII, so it has to be decoded as UTF-8 explicitly;
    // juce::String's plain char constructor expects ASCII.
    const auto unusual = juce::String::fromUTF8 ("Ünïcödé \"quotes\" <&>");
    editors[0]->insertTextAtCaret (unusual);
    EXPECT_EQ (editors[0]->getText(), unusual) << "any characters are allowed";

    EXPECT_EQ (editors[3]->getPasswordCharacter(), (juce::juce_wchar) '*');
    // The mask affects only the drawing: the editor and the answer both hold the real text.
    EXPECT_EQ (editors[3]->getText(), "hunter2");
    EXPECT_TRUE (editors[4]->isReadOnly());
    EXPECT_FALSE (editors[4]->isCaretVisible());
    EXPECT_FALSE (editors[4]->isClearControlShowing()) << "a read-only field cannot be cleared";
    EXPECT_TRUE (editors[3]->isClearControlShowing());
    // The label doubles as the placeholder, so it can be seen only while the field is empty.
    EXPECT_EQ (editors[4]->getTextToShowWhenEmpty(), "Identifier");
    EXPECT_EQ (editors[4]->findColour (juce::TextEditor::textColourId), Theme::getPalette()[Theme::Palette::textSecondary]);
    EXPECT_EQ (editors[0]->findColour (juce::TextEditor::textColourId), Theme::getPalette()[Theme::Palette::text]);

    modal.confirm();
    ASSERT_EQ (answers.size(), 1u);
    const auto& values = answers[0].values;
    EXPECT_EQ (values.size(), 5);
    EXPECT_EQ (values["default"], unusual);
    EXPECT_EQ (values["short"].length(), 30);
    EXPECT_EQ (values["secret"], "hunter2");
    EXPECT_EQ (values["id"], "factory.default");
}

// replaceContent() changes the page of an open dialog: texts typed so far go to fields of the same
// name, and the old callback is dropped unanswered. The remembered texts last until the dialog
// closes.
TEST_F (EmbeddedModalTest, ReplaceContentCarriesFieldTextsOverForOneShowing)
{
    Options first;
    first.title = "Page one";
    first.fields.add (field ("name"));
    modal.show (first, record ("one"));
    fields()[0]->insertTextAtCaret ("Groove");

    Options second;
    second.title = "Page two";
    second.fields.add (field ("NAME", "initial"));
    modal.replaceContent (second, record ("two"));
    EXPECT_TRUE (modal.isVisible());
    // The carried text beats the new page's own "initial".
    EXPECT_EQ (fields()[0]->getText(), "Groove") << "names compare ignoring case";

    Options third;
    third.fields.add (field ("other", "o"));
    modal.replaceContent (third, record ("three"));
    EXPECT_EQ (fields()[0]->getText(), "o");

    Options fourth;
    fourth.fields.add (field ("Name"));
    fourth.fields.add (field ("other"));
    modal.replaceContent (fourth, record ("four"));
    // Page three had no such field, so the text comes from what was remembered on page one and not
    // from the page just replaced.
    EXPECT_EQ (fields()[0]->getText(), "Groove") << "pairs of earlier pages stay";
    EXPECT_EQ (fields()[1]->getText(), "o");

    modal.confirm();
    ASSERT_EQ (answers.size(), 1u) << "replaced callbacks are never called";
    EXPECT_EQ (answers[0].dialog, "four");
    EXPECT_EQ (answers[0].values["Name"], "Groove");

    modal.show (first, record ("again"));
    EXPECT_EQ (fields()[0]->getText(), "") << "a new showing starts from the fields' own texts";
}

// The card is 720 wide and centred, so its left edge is (960 - 720) / 2 = 120. At the minimum
// height of 280 its top is (540 - 280) / 2 = 130.
TEST_F (EmbeddedModalTest, CardLayoutAt960By540)
{
    modal.show (dialog ("Title only", { button ("OK", 1) }), {});
    EXPECT_EQ (modal.getCardBounds(), juce::Rectangle<int> (120, 130, 720, 280));
    EXPECT_EQ (modal.getHeaderBounds(), juce::Rectangle<int> (120, 130, 720, 36));
    // The right edge is the card's 840 less a margin of 16, so 824, and 824 - 64 = 760. The top is
    // 44 above the card's bottom at 410: 28 of button and 16 of margin.
    EXPECT_EQ (buttonNamed ("OK")->getBounds(), juce::Rectangle<int> (760, 366, 64, 28)) << "right-aligned, 64 at least";

    // Content taller than the editor allows: the card stops at 444.
    Options tall = dialog ("Tall", { button ("OK", 1) });
    tall.contentFactory = [] { return std::make_unique<Swatch>(); };
    tall.contentHeight = 1000;
    modal.show (tall, {});
    // The limit leaves 48 pixels above and below: 540 - 2 * 48 = 444.
    EXPECT_EQ (modal.getCardBounds(), juce::Rectangle<int> (120, 48, 720, 444));

    // A factory that makes nothing reserves no height.
    Options none = dialog ("Title only", { button ("OK", 1) });
    none.contentFactory = [] { return std::unique_ptr<juce::Component>(); };
    none.contentHeight = 1000;
    modal.show (none, {});
    EXPECT_EQ (modal.getCardBounds().getHeight(), 280);

    // Widths: 64 at least, 160 at most; five long buttons overflow the inner
    // 688 pixels and all share one width.
    modal.show (dialog ({}, { button ("OK", 1), button (juce::String::repeatedString ("Long ", 12), 2) }), {});
    EXPECT_EQ (buttons()[0]->getWidth(), 64);
    EXPECT_EQ (buttons()[1]->getWidth(), 160);
    EXPECT_TRUE (modal.getHeaderBounds().isEmpty()) << "no title, no tabs: no header";

    Options many;
    for (int i = 0; i < 5; ++i)
        many.buttons.add (button ("Choose option number " + juce::String (i + 1), i));
    modal.show (many, {});
    const auto row = buttons();
    ASSERT_EQ (row.size(), 5);
    for (int i = 0; i < 5; ++i)
    {
        // Four gaps of 8 leave 688 - 32 = 656 pixels, and 656 / 5 rounds down to 131.
        EXPECT_EQ (row[i]->getWidth(), 131) << i;
        EXPECT_EQ (row[i]->getY(), modal.getCardBounds().getBottom() - 44);
        if (i > 0)
        {
            EXPECT_EQ (row[i]->getX(), row[i - 1]->getRight() + 8);
        }
    }
    // The row takes 5 * 131 + 32 = 687 pixels. It is aligned to the right, so the spare pixel ends
    // up on the left.
    EXPECT_EQ (row.getLast()->getRight(), 120 + 16 + 688);
}

// Checks the order and the spacing of the body by chaining each part to the bottom of the one
// before. The heights of the two wrapped labels depend on the font, so they are read from the
// labels and not written as numbers.
TEST_F (EmbeddedModalTest, BodyStacksMessageFieldsContentAndDetail)
{
    Options options = dialog ("Save preset as",
                              { button ("Cancel", 0), button ("Save", 1) },
                              "Choose a name and a pack for the preset. Names may use letters, digits and spaces; "
                              "the pack groups it with others in the browser.");
    options.fields.add (field ("name", "Night Drive", false, false, 0, "Name"));
    options.fields.add (field ("pack", {}, false, false, 0, "Pack"));
    options.contentFactory = [] { return std::make_unique<Swatch>(); };
    options.contentHeight = 40;
    options.detail = "Presets are saved in the User folder.";
    modal.show (options, {});

    auto* message = labelWithText (options.message);
    auto* detail = labelWithText (options.detail);
    ASSERT_NE (message, nullptr);
    ASSERT_NE (detail, nullptr);
    const auto card = modal.getCardBounds();
    const auto editors = fields();
    // Relies on the modal adding the content component after all its other children.
    auto* content = modal.getChildren().getLast();

    EXPECT_EQ (message->getBounds().getPosition(), juce::Point<int> (136, card.getY() + 36 + 16));
    EXPECT_EQ (message->getWidth(), 688);
    EXPECT_EQ (editors[0]->getBounds(), juce::Rectangle<int> (136, message->getBottom() + 8, 688, 28));
    EXPECT_EQ (editors[1]->getY(), editors[0]->getY() + 36);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (136, editors[1]->getBottom() + 8, 688, 40));
    EXPECT_EQ (detail->getY(), content->getBottom() + 8);
    // Header 36, margin 16, message, gap 8, two fields of 28 with a gap of 8 (64), gap 8, content
    // 40, gap 8, detail. The 60 added below covers the button row and the space around it.
    const int total = 36 + 16 + message->getHeight() + 8 + 64 + 8 + 40 + 8 + detail->getHeight();
    EXPECT_EQ (card.getHeight(), juce::jmax (280, total + 60));

    auto image = GuiTest::snapshotAndWrite (editor, "modal-fields");
    // Ten pixels in is past the swatch's outline of 2, so this reads its fill.
    EXPECT_EQ (GuiTest::pixel (image, content->getX() + 10, content->getY() + 10), 0xff203040u);
}

TEST_F (EmbeddedModalTest, TabsSwitchOnlyWhenAnotherIsClicked)
{
    std::vector<int> selected;
    Options options = dialog ("Information", { button ("Close", 0) });
    options.tabs = { "Update", "Settings", "About" };
    options.onTabSelected = [&] (int index) { selected.push_back (index); };
    modal.show (options, record ("info"));

    const auto& tabs = modal.getTabBounds();
    ASSERT_EQ (tabs.size(), 3);
    EXPECT_EQ (tabs.getLast().getRight(), modal.getCardBounds().getRight() - 16);
    // The gap of 16 is what lets each click area reach 8 pixels past its caption without
    // overlapping its neighbour's.
    EXPECT_EQ (tabs[1].getX(), tabs[0].getRight() + 16);
    EXPECT_EQ (tabs[0].getHeight(), modal.getHeaderBounds().getHeight());
    auto* title = labelWithText ("Information");
    ASSERT_NE (title, nullptr);
    EXPECT_EQ (title->getRight(), tabs[0].getX());

    clickTab (0);
    EXPECT_TRUE (selected.empty()) << "the selected tab does nothing";
    clickTab (1, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (selected.empty());
    clickTab (1);
    // The second click on the same tab must not report again, hence the single 1 expected below.
    clickTab (1);
    EXPECT_EQ (selected, std::vector<int> { 1 });
    // The click area reaches 8 pixels past each side of the caption.
    const auto about = tabs[2];
    // Seven pixels left of the caption is just inside the extra 8.
    GuiTest::click (modal, { (float) about.getX() - 7.0f, (float) about.getCentreY() });
    EXPECT_EQ (selected, (std::vector<int> { 1, 2 }));

    modal.mouseMove (GuiTest::mouseEvent (modal, tabs[0].getCentre().toFloat()));
    EXPECT_EQ (modal.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    modal.mouseMove (GuiTest::mouseEvent (modal, modal.getCardBounds().getCentre().toFloat()));
    EXPECT_EQ (modal.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    juce::Array<juce::Rectangle<int>> rects;
    modal.getDebugRects (rects);
    EXPECT_EQ (rects.size(), 2 + 3);
    EXPECT_TRUE (answers.empty());
}

// Guards the case where onTabSelected is destroyed while it runs: the modal has to keep the
// running handler alive until it returns.
TEST_F (EmbeddedModalTest, ATabHandlerMayReplaceTheDialog)
{
    // The information pages switch by replacing the dialog from the tab handler,
    // which replaces the handler that is running.
    std::function<Options (int)> page;
    // Held in a std::function so that the lambda can call itself by name: each page's handler
    // builds the next page with page().
    page = [&] (int index)
    {
        Options options = dialog ("Page " + juce::String (index), { button ("Close", 0) });
        options.tabs = { "One", "Two", "Three" };
        options.selectedTab = index;
        // The handler runs after this call of page() has returned, so it must not touch options or
        // index. It uses only its own parameter, the fixture and the outer page variable.
        options.onTabSelected = [&] (int next) { modal.replaceContent (page (next), record ("page " + juce::String (next))); };
        return options;
    };
    modal.show (page (0), record ("page 0"));
    clickTab (2);
    EXPECT_TRUE (visibleLabelTexts().contains ("Page 2"));
    // Clicking again from page 2 shows that the handler of the replacing page took over from the
    // first.
    clickTab (1);
    EXPECT_TRUE (visibleLabelTexts().contains ("Page 1"));
    modal.dismiss();
    ASSERT_EQ (answers.size(), 1u);
    EXPECT_EQ (answers[0].dialog, "page 1");
}

TEST_F (EmbeddedModalTest, VisibilityIsReportedAndTeardownDropsTheCallback)
{
    std::vector<bool> reports;
    modal.onVisibilityChanged = [&] (bool visible) { reports.push_back (visible); };
    modal.show (dialog ("One", { button ("OK", 1) }), {});
    modal.show (dialog ("Two", { button ("OK", 1) }), {});
    modal.replaceContent (dialog ("Three", { button ("OK", 1) }), {});
    modal.confirm();
    // The second show() closes the first dialog and opens its own, which gives false and then
    // true. Replacing the content never hides the modal, so it adds nothing.
    EXPECT_EQ (reports, (std::vector<bool> { true, false, true, false }));

    // Counts the copies of the callback that are alive: the lambda holds the second reference for
    // as long as the modal stores it.
    auto sentinel = std::make_shared<int> (0);
    int calls = 0;
    {
        EmbeddedModal doomed;
        doomed.setSize (960, 540);
        doomed.show (dialog ("Up", { button ("OK", 1) }), [sentinel, &calls] (int, const juce::StringPairArray&) { ++calls; });
        EXPECT_EQ (sentinel.use_count(), 2);
    }
    // Destroying an open modal is not an answer: whatever the callback points at may be gone by
    // then.
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (sentinel.use_count(), 1) << "the stored callback is destroyed";
}

// Keyboard focus exists only inside a window, so each of these tests runs with the editor on the
// desktop.
class EmbeddedModalFocusTest : public EmbeddedModalTest
{
protected:
    void SetUp() override
    {
        // The base goes first, so the editor has its size and its child before the window is made.
        // A failed assertion here keeps the test body from running.
        EmbeddedModalTest::SetUp();
        ASSERT_TRUE (GuiTest::showOnDesktop (editor));
    }

    void TearDown() override
    {
        // The window goes first, while the modal still has its look and feel.
        editor.removeFromDesktop();
        EmbeddedModalTest::TearDown();
    }
};

TEST_F (EmbeddedModalFocusTest, FocusGoesToTheFirstEditableField)
{
    Options options = dialog ("Rename", { button ("Cancel", 0), button ("Rename", 1) });
    options.fields.add (field ("id", "user.groove", false, true));
    options.fields.add (field ("name", "Groove"));
    modal.show (options, record ("rename"));
    // The first field is read-only, so the focus skips it and lands on index 1.
    EXPECT_TRUE (fields()[1]->hasKeyboardFocus (false));

    // A press elsewhere takes the focus out of the field.
    GuiTest::click (modal, modal.getCardBounds().getCentre().toFloat());
    // The modal keeps the focus itself, so Return and Escape still reach the dialog.
    EXPECT_TRUE (modal.hasKeyboardFocus (false));
    modal.dismiss();

    Options readOnly = dialog ("About", { button ("OK", 1) });
    readOnly.fields.add (field ("version", "1.0.60 Beta", false, true));
    modal.show (readOnly, record ("about"));
    // With no editable field the modal takes the focus, for the same reason.
    EXPECT_TRUE (modal.hasKeyboardFocus (false));
}

TEST_F (EmbeddedModalFocusTest, ReturnAndEscapeInAField)
{
    Options options = dialog ("Name", { button ("Cancel", 0), button ("OK", 1) });
    options.fields.add (field ("name", "Groove"));
    modal.show (options, record ("return"));
    auto* editor0 = fields()[0];
    EXPECT_TRUE (GuiTest::pressKey (*editor0, juce::KeyPress (juce::KeyPress::returnKey)));
    // The field may pass the key on through the message loop, so the answer is waited for and not
    // expected at once.
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! answers.empty(); }));
    EXPECT_EQ (answers[0].result, 1);
    EXPECT_EQ (answers[0].values["name"], "Groove");

    modal.show (options, record ("escape"));
    // The fields were rebuilt by show(), so the earlier editor0 is no longer valid.
    EXPECT_TRUE (GuiTest::pressKey (*fields()[0], juce::KeyPress (juce::KeyPress::escapeKey)));
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return answers.size() == 2; }));
    EXPECT_EQ (answers[1].result, 0);

    // Switched off, Return in a field answers nothing.
    options.returnConfirms = false;
    modal.show (options, record ("off"));
    GuiTest::pressKey (*fields()[0], juce::KeyPress (juce::KeyPress::returnKey));
    // Time for a late answer to arrive; checking at once could pass simply because it was still on
    // its way.
    GuiTest::pumpFor (100);
    EXPECT_EQ (answers.size(), 2u);
    EXPECT_TRUE (modal.isVisible());
}

TEST_F (EmbeddedModalFocusTest, TypingShowsClearAndClearEmptiesTheField)
{
    Options options = dialog ("Search", { button ("OK", 1) });
    options.fields.add (field ("query", {}, false, false, 0, "Type to search"));
    modal.show (options, {});
    auto& editor0 = *fields()[0];
    EXPECT_FALSE (editor0.isClearControlShowing());
    EXPECT_EQ (editor0.getBorder().getRight(), 0);

    // The third argument is the typed character. Without it the press would carry a key code but
    // no text to insert.
    for (auto c : juce::String ("kick"))
        GuiTest::pressKey (editor0, juce::KeyPress (c, {}, c));
    EXPECT_EQ (editor0.getText(), "kick");
    // The room for the clear control, 44 pixels on the right, is made once the text change has
    // been delivered, so the loop has to run first.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return editor0.getBorder().getRight() == 44; }));
    EXPECT_TRUE (editor0.isClearControlShowing());
    // The field is 688 by 28. The control sits 2 pixels inside the reserved strip on each side:
    // 688 - 44 + 2 = 646 from the left, 44 - 4 = 40 wide and 28 - 4 = 24 high.
    EXPECT_EQ (editor0.getClearControlArea(), juce::Rectangle<int> (688 - 44 + 2, 2, 40, 24));
    GuiTest::snapshotAndWrite (editor, "modal-clear");

    const auto clear = editor0.getClearControlArea().getCentre().toFloat();
    editor0.mouseMove (GuiTest::mouseEvent (editor0, clear));
    EXPECT_EQ (editor0.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    GuiTest::click (editor0, clear);
    EXPECT_EQ (editor0.getText(), "");
    EXPECT_FALSE (editor0.isClearControlShowing());
    EXPECT_EQ (editor0.getBorder().getRight(), 0);
    // Clearing keeps the focus in the field, so the user can go on typing.
    EXPECT_TRUE (editor0.hasKeyboardFocus (false));
}

// Compares single pixels with the palette at spots chosen to be free of text, then measures where
// light text pixels lie to show that no caption leaves its area.
TEST_F (EmbeddedModalTest, SnapshotsDrawTheCardWithItsTextInside)
{
    const auto& palette = Theme::getPalette();

    modal.show (dialog ("Delete preset",
                        { button ("Cancel", 0), button ("Delete", 2, false, true) },
                        "The preset \"Night Drive\" will be deleted from the User folder. This cannot be undone, "
                        "and hosts that saved it keep their own copy."),
                {});
    auto image = GuiTest::snapshotAndWrite (editor, "modal-message");
    const auto card = modal.getCardBounds();
    const auto header = modal.getHeaderBounds();

    // Scrim over the background, card surface, header band, card outline.
    const auto background = palette[Theme::Palette::background];
    EXPECT_EQ (GuiTest::pixel (image, 5, 5), background.overlaidWith (palette[Theme::Palette::scrim]).getARGB());
    // Sixty pixels up is above the button row, which starts 44 from the bottom, and 4 pixels in is
    // inside the margin of 16 that text keeps.
    EXPECT_EQ (GuiTest::pixel (image, card.getX() + 4, card.getBottom() - 60), palette[Theme::Palette::surface].getARGB());
    EXPECT_EQ (GuiTest::pixel (image, card.getRight() - 4, header.getY() + 4), palette[Theme::Palette::surfaceRaised].getARGB());
    EXPECT_EQ (GuiTest::pixel (image, card.getX(), card.getCentreY()), palette[Theme::Palette::border].getARGB());
    EXPECT_EQ (GuiTest::pixel (image, card.getCentreX(), header.getBottom() - 1), palette[Theme::Palette::border].getARGB());

    // The title lies in the header band, the message in its label, captions in their buttons.
    auto textIn = [&image] (juce::Rectangle<int> area)
    {
        return GuiTest::boundsOfPixels (image.getClippedImage (area), isTextPixel) + area.getPosition();
    };
    // One pixel is cut off all round to keep the card's outline and the header's bottom line out
    // of the measurement.
    const auto titleText = textIn (header.reduced (1));
    ASSERT_FALSE (titleText.isEmpty());
    EXPECT_TRUE (labelWithText ("Delete preset")->getBounds().contains (titleText)) << titleText.toString();

    const auto body = juce::Rectangle<int>::leftTopRightBottom (card.getX() + 1, header.getBottom(), card.getRight() - 1,
                                                                buttonNamed ("Cancel")->getY() - 1);
    const auto messageText = textIn (body);
    ASSERT_FALSE (messageText.isEmpty());
    // Taken by child order, with the title's label first and the message's second.
    auto* message = children<juce::Label>()[1];
    EXPECT_TRUE (message->getBounds().contains (messageText)) << messageText.toString() << " in " << message->getBounds().toString();
    EXPECT_GT (messageText.getHeight(), 14) << "two lines";

    for (auto* b : buttons())
    {
        // Two pixels are left out so that the button's own outline is not measured; the caption
        // must then keep 4 pixels clear of the edge.
        const auto caption = textIn (b->getBounds().reduced (2));
        EXPECT_FALSE (caption.isEmpty()) << b->getButtonText();
        EXPECT_TRUE (b->getBounds().reduced (4).contains (caption)) << b->getButtonText();
    }

    // Tabs and content.
    Options info = dialog ("Information", { button ("Close", 0) }, "Trellum 1.0.60 Beta");
    info.tabs = { "Update", "Settings", "About" };
    info.selectedTab = 2;
    info.contentFactory = [] { return std::make_unique<Swatch>(); };
    info.contentHeight = 120;
    modal.show (info, {});
    image = GuiTest::snapshotAndWrite (editor, "modal-tabs");
    const auto& tabs = modal.getTabBounds();
    // A stricter limit than isTextPixel's 0.45: only the full text colour passes 0.9. A muted
    // caption falls between the two, so it is missing here and still found by textIn below.
    const auto selectedTab = GuiTest::boundsOfPixels (image.getClippedImage (tabs[2]), [] (juce::Colour c) { return c.getBrightness() > 0.9f; });
    const auto otherTab = GuiTest::boundsOfPixels (image.getClippedImage (tabs[0]), [] (juce::Colour c) { return c.getBrightness() > 0.9f; });
    EXPECT_FALSE (selectedTab.isEmpty()) << "the selected tab is drawn in the text colour";
    EXPECT_TRUE (otherTab.isEmpty()) << "the others are muted";
    EXPECT_FALSE (textIn (tabs[0]).isEmpty());

    Options many = dialog ("Choose", {});
    for (int i = 0; i < 5; ++i)
        many.buttons.add (button ("Choose option number " + juce::String (i + 1), i));
    modal.show (many, {});
    image = GuiTest::snapshotAndWrite (editor, "modal-buttons");
    // At 131 pixels a button is narrow for these captions, so this checks that the text is fitted
    // and not drawn over the edge.
    for (auto* b : buttons())
        EXPECT_TRUE (b->getBounds().reduced (1).contains (textIn (b->getBounds()))) << b->getButtonText();
}
