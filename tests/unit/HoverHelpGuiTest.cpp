#include "GuiTestSupport.h"
#include "UI/Layout/HoverInfoController.h"
#include "UI/Layout/HoverInfoPanel.h"
#include "UI/Theme/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    class TipBox : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        explicit TipBox (const juce::String& tip = {}) { setTooltip (tip); }
    };

    class Backdrop : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (Theme::getPalette()[Theme::Palette::background]); }
    };
}

TEST (HoverInfoPanel, EnsureSentence)
{
    const std::pair<const char*, const char*> cases[] = {
        { "Bypass the effect.", "Bypass the effect." },
        { "Open the menu", "Open the menu." },
        { "Is it on?", "Is it on?" },
        { "Stop!", "Stop!" },
        { "  padded text \n", "padded text." },
        { "", "" },
        { "   \t\n", "" },
        { "Ends in a colon:", "Ends in a colon:." },
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (HoverInfoPanel::ensureSentence (text), juce::String (expected)) << text;
}

TEST (HoverInfoPanel, WrapsAndSizesTheBody)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component parent;
    parent.setSize (960, 540);
    HoverInfoPanel panel;
    parent.addChildComponent (panel);

    const auto longText = juce::String ("Drag a pattern onto a sequencer step to play it there, or click a step to "
                                        "choose which of the thirty-two patterns it plays");
    const auto hugeWord = juce::String::repeatedString ("x", 60);

    struct Case
    {
        juce::String body;
        juce::StringArray lines;
        int width, height;
    };
    const Case cases[] = {
        // One word: the least width, one line.
        { "Undo", { "Undo." }, 144, 32 },
        // 41 characters still fit the 272-pixel line (41 x 6.6 = 270.6), 42 do not.
        { juce::String::repeatedString ("a", 20) + " " + juce::String::repeatedString ("b", 20) + " c",
          { juce::String::repeatedString ("a", 20) + " " + juce::String::repeatedString ("b", 20), "c." }, 287, 48 },
        { longText,
          { "Drag a pattern onto a sequencer step to", "play it there, or click a step to choose",
            "which of the thirty-two patterns it", "plays." },
          280, 80 },
        // A word wider than the line stays whole on a line of its own; the panel stops at 288.
        { "a " + hugeWord + " b", { "a", hugeWord, "b." }, 288, 64 },
        // Quoted text stays together; line feeds start paragraphs, an empty one an empty line.
        { "Press \"Save As\" to keep it\n\nthen rename", { "Press \"Save As\" to keep it", "", "then rename." }, 188, 64 },
    };
    for (const auto& c : cases)
    {
        panel.show ({}, c.body, {});
        EXPECT_EQ (panel.getLines(), c.lines) << c.body;
        EXPECT_EQ (panel.getWidth(), c.width) << c.body;
        EXPECT_EQ (panel.getHeight(), c.height) << c.body;
        EXPECT_TRUE (panel.isVisible());
    }

    // A description as long as a preset file: the panel keeps to the parent's
    // height less its margins, 31 lines at 540 pixels, the last marked as cut.
    panel.show ({}, juce::String::repeatedString ("word ", 200000), {});
    ASSERT_EQ (panel.getLines().size(), 31);
    EXPECT_EQ (panel.getLines()[30], "word word word word word word word word ...");
    EXPECT_EQ (panel.getHeight(), 31 * 16 + 16);
    EXPECT_LE (panel.getBottom(), 540 - 8);

    panel.show ({}, "  ", {});
    EXPECT_FALSE (panel.isVisible()) << "white space only shows nothing";
}

TEST (HoverInfoPanel, PlacementKeepsClearOfTheEdges)
{
    juce::ScopedJuceInitialiser_GUI gui;
    juce::Component parent;
    parent.setSize (960, 540);
    HoverInfoPanel panel;
    panel.place ({ 10, 10 });
    EXPECT_EQ (panel.getPosition(), juce::Point<int>()) << "without a parent nothing moves";

    parent.addChildComponent (panel);
    panel.show ({}, "Undo", {}); // 144 x 32

    struct Case
    {
        juce::Point<int> pointer, expected;
    };
    const Case cases[] = {
        { { 100, 100 }, { 116, 116 } },   // right of and below the pointer
        { { 0, 0 }, { 16, 16 } },
        { { 790, 100 }, { 806, 116 } },   // ends at 950, inside the 8-pixel margin
        { { 793, 100 }, { 633, 116 } },   // 953 > 952: flips to the left
        { { 100, 490 }, { 116, 442 } },   // 490 + 16 + 32 = 538 > 532: flips above
        { { 950, 530 }, { 790, 482 } },   // bottom-right corner: both flip
        { { 100, -50 }, { 116, 8 } },     // never closer than 8 to an edge
        { { 120, 30 }, { 136, 46 } },
        { { 20, 500 }, { 36, 452 } },
    };
    for (const auto& c : cases)
    {
        panel.place (c.pointer);
        EXPECT_EQ (panel.getPosition(), c.expected) << c.pointer.toString();
        EXPECT_EQ (panel.getWidth(), 144);
    }

    // A parent narrower than the panel: it stays at 8.
    parent.setSize (100, 40);
    panel.place ({ 50, 20 });
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (8, 8));
}

TEST (HoverInfoPanel, DrawsItsLinesInsideTheFrame)
{
    juce::ScopedJuceInitialiser_GUI gui;
    Backdrop parent;
    parent.setSize (420, 160);
    HoverInfoPanel panel;
    parent.addChildComponent (panel);
    panel.show ({}, "Drag a pattern onto a sequencer step to play it there, or click a step to choose its pattern",
                { 20, 20 });

    const auto image = GuiTest::snapshotAndWrite (parent, "hover-panel");
    const auto frame = panel.getBounds();

    // Text pixels (bright) all lie inside the panel less its 8-pixel margin.
    const auto text = GuiTest::boundsOfPixels (image, [] (juce::Colour c) { return c.getBrightness() > 0.6f && c.getSaturation() < 0.2f; });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_TRUE (frame.reduced (8).contains (text)) << text.toString() << " in " << frame.toString();
    // The outline is the accent at 0x61 over the background.
    const auto outline = juce::Colour (GuiTest::pixel (image, frame.getX(), frame.getCentreY()));
    EXPECT_GT (outline.getBlue(), outline.getRed() + 40);
    EXPECT_FALSE (parent.getComponentAt (frame.getCentre()) == &panel) << "the panel never takes clicks";
}

class HoverHelpGuiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        editor.setSize (960, 540);
        menuButton.setBounds (20, 20, 100, 30);
        otherButton.setBounds (20, 80, 100, 30);
        plainBox.setBounds (20, 140, 100, 30);
        group.setBounds (300, 20, 200, 200);
        inner.setBounds (10, 10, 50, 50);
        hiddenFront.setBounds (0, 0, 200, 200);
        rightEdgeButton.setBounds (900, 500, 60, 40);
        for (auto* c : { &menuButton, &otherButton, &plainBox, &group, &rightEdgeButton })
            editor.addAndMakeVisible (c);
        group.addAndMakeVisible (inner);
        group.addChildComponent (hiddenFront); // invisible, in front: never considered
        editor.addChildComponent (panel);
        controller = std::make_unique<HoverInfoController> (panel, editor);
        ASSERT_TRUE (GuiTest::showOnDesktop (editor));
    }

    void TearDown() override
    {
        controller.reset();
        editor.removeFromDesktop();
    }

    void moveTo (juce::Point<float> p) { ASSERT_TRUE (GuiTest::windowMouseEvent (editor, p)); }

    bool waitForPanel() { return GuiTest::pumpUntil ([this] { return panel.isVisible(); }, 2000); }

    GuiTest::ScopedDesktopGui gui;
    Backdrop editor;
    TipBox menuButton { "Open the menu" };
    TipBox otherButton { "Bypass the effect." };
    TipBox plainBox;
    TipBox group { "The group's help" };
    TipBox inner;
    TipBox hiddenFront { "Hidden help" };
    TipBox rightEdgeButton { "Is this near the edge?" };
    HoverInfoPanel panel;
    std::unique_ptr<HoverInfoController> controller;
};

TEST_F (HoverHelpGuiTest, ShowsTheTooltipAsASentenceAfter250Milliseconds)
{
    // The X pointer may rest where an earlier test left it, over a widget of this window
    // since it opened: the wait is timed from a move off any help.
    moveTo ({ 50, 150 });
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! controller->isWaiting() && ! panel.isVisible(); }, 2000));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    moveTo ({ 50, 30 });
    EXPECT_TRUE (controller->isWaiting());
    EXPECT_FALSE (panel.isVisible());

    ASSERT_TRUE (waitForPanel());
    const auto waited = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (waited, 240.0);
    EXPECT_LT (waited, 1500.0);
    EXPECT_EQ (panel.getBody(), "Open the menu.");
    EXPECT_TRUE (panel.getTitle().isEmpty());
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (66, 46));
    GuiTest::snapshotAndWrite (editor, "hover-editor");

    // Moving within the same widget keeps the panel and moves it along.
    moveTo ({ 60, 35 });
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getPosition(), juce::Point<int> (76, 51));

    // Another widget's help: hidden at once, shown 250 ms later.
    moveTo ({ 50, 90 });
    EXPECT_FALSE (panel.isVisible());
    ASSERT_TRUE (waitForPanel());
    EXPECT_EQ (panel.getBody(), "Bypass the effect.");
}

TEST_F (HoverHelpGuiTest, SearchStartsAtTheComponentUnderThePointer)
{
    // A child without help shows its parent's; an invisible front child is skipped.
    moveTo ({ 320, 40 });
    ASSERT_TRUE (waitForPanel());
    EXPECT_EQ (panel.getBody(), "The group's help.");

    EXPECT_EQ (HoverInfoController::findTooltip (editor, { 320, 40 }), "The group's help");
    EXPECT_EQ (HoverInfoController::findTooltip (editor, { 50, 30 }), "Open the menu");
    EXPECT_EQ (HoverInfoController::findTooltip (editor, { 50, 150 }), "");
    EXPECT_EQ (HoverInfoController::findTooltip (group, { 15, 15 }), "The group's help");
    EXPECT_EQ (HoverInfoController::findTooltip (group, { 15, 15 }, &inner), "The group's help");
}

TEST_F (HoverHelpGuiTest, NoHelpShowsNothing)
{
    moveTo ({ 50, 150 });
    EXPECT_TRUE (controller->isWaiting()) << "the wait starts, but there is nothing to show";
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! controller->isWaiting(); }, 2000));
    GuiTest::pumpFor (50);
    EXPECT_FALSE (panel.isVisible());

    moveTo ({ 600, 400 }); // the editor's own surface: no help either
    GuiTest::pumpFor (400);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (HoverHelpGuiTest, DragHidesAndForgets)
{
    moveTo ({ 50, 30 });
    ASSERT_TRUE (waitForPanel());

    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, { 50, 30 }, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, { 70, 32 }, juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (panel.isVisible());
    EXPECT_FALSE (controller->isWaiting());
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, { 70, 32 }));

    // The next movement, over the same widget, starts the wait again.
    moveTo ({ 72, 33 });
    EXPECT_FALSE (panel.isVisible());
    EXPECT_TRUE (controller->isWaiting());
    ASSERT_TRUE (waitForPanel());
    EXPECT_EQ (panel.getBody(), "Open the menu.");

    // Leaving the editor hides it too.
    moveTo ({ 1000, 300 });
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (HoverHelpGuiTest, DisabledOrSuppressedShowsNothing)
{
    moveTo ({ 50, 30 });
    ASSERT_TRUE (waitForPanel());

    controller->setSuppressed (true);
    EXPECT_FALSE (panel.isVisible()) << "a modal dialog hides the panel at once";
    moveTo ({ 50, 90 });
    GuiTest::pumpFor (400);
    EXPECT_FALSE (panel.isVisible());

    controller->setSuppressed (false);
    moveTo ({ 50, 95 });
    ASSERT_TRUE (waitForPanel());

    controller->setEnabled (false);
    EXPECT_FALSE (panel.isVisible());
    moveTo ({ 50, 30 });
    GuiTest::pumpFor (400);
    EXPECT_FALSE (panel.isVisible());

    // A wait that started before the switch shows nothing when it ends.
    controller->setEnabled (true);
    moveTo ({ 50, 90 });
    controller->setEnabled (false);
    controller->setEnabled (true);
    GuiTest::pumpFor (400);
    EXPECT_FALSE (panel.isVisible());
}

TEST_F (HoverHelpGuiTest, FlipsNearTheEdges)
{
    moveTo ({ 940, 520 });
    ASSERT_TRUE (waitForPanel());
    const auto bounds = panel.getBounds();
    EXPECT_EQ (bounds.getRight(), 940 - 16);
    EXPECT_EQ (bounds.getBottom(), 520 - 16);
    EXPECT_EQ (panel.getBody(), "Is this near the edge?");

    // The panel sits under no pointer and takes no clicks.
    EXPECT_NE (editor.getComponentAt (bounds.getCentre()), &panel);
    GuiTest::snapshotAndWrite (editor, "hover-editor-corner");
}
