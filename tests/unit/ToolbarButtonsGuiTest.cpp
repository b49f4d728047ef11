#include "GuiTestSupport.h"
#include "UI/Layout/ToolbarButtons.h"
#include "UI/Theme/CustomLookAndFeel.h"
#include "UI/Theme/ThemeColours.h"
#include "UI/Theme/ThemePalette.h"

#include <gtest/gtest.h>

namespace
{
    class Backdrop : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override { g.fillAll (Theme::getPalette()[Theme::Palette::background]); }
    };
}

class ToolbarButtonsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backdrop.setSize (216, 76);
        backdrop.addAndMakeVisible (toolbar);
        toolbar.setBounds (16, 16, 184, 44);
        toolbar.setLookAndFeel (&lookAndFeel);
        toolbar.onBrowser = [this] { fired.add ("browser"); };
        toolbar.onInit = [this] { fired.add ("init"); };
        toolbar.onPrevious = [this] { fired.add ("previous"); };
        toolbar.onNext = [this] { fired.add ("next"); };
        toolbar.onUndo = [this] { fired.add ("undo"); };
        toolbar.onRedo = [this] { fired.add ("redo"); };
    }

    void TearDown() override { toolbar.setLookAndFeel (nullptr); }

    static void clickOn (juce::Button& button) { GuiTest::click (button, button.getLocalBounds().getCentre().toFloat()); }

    juce::ScopedJuceInitialiser_GUI gui;
    CustomLookAndFeel lookAndFeel;
    Backdrop backdrop;
    ToolbarButtons toolbar;
    juce::StringArray fired;
};

TEST_F (ToolbarButtonsTest, LayoutAtTheEditorsWidthsAndNarrower)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int width;
        R browser, init, undo, redo, label;
    };
    const Case cases[] = {
        { 184, { 0, 0, 88, 20 }, { 96, 0, 40, 20 }, { 140, 0, 20, 20 }, { 164, 0, 20, 20 }, { 52, 24, 132, 20 } },
        // Narrow: "Init" gives up to 12 pixels to "Browser"; "Redo" ends at the right edge.
        { 150, { 0, 0, 64, 20 }, { 72, 0, 30, 20 }, { 106, 0, 20, 20 }, { 130, 0, 20, 20 }, { 52, 24, 98, 20 } },
        { 155, { 0, 0, 64, 20 }, { 72, 0, 35, 20 }, { 111, 0, 20, 20 }, { 135, 0, 20, 20 }, { 52, 24, 103, 20 } },
        // Very narrow: "Browser" keeps 32, and the row runs past the right edge.
        { 100, { 0, 0, 32, 20 }, { 40, 0, 28, 20 }, { 72, 0, 20, 20 }, { 96, 0, 20, 20 }, { 52, 24, 48, 20 } },
        { 300, { 0, 0, 204, 20 }, { 212, 0, 40, 20 }, { 256, 0, 20, 20 }, { 280, 0, 20, 20 }, { 52, 24, 248, 20 } },
    };
    for (const auto& c : cases)
    {
        toolbar.setSize (c.width, 44);
        EXPECT_EQ (toolbar.getBrowserButton().getBounds(), c.browser) << c.width;
        EXPECT_EQ (toolbar.getInitButton().getBounds(), c.init) << c.width;
        EXPECT_EQ (toolbar.getUndoButton().getBounds(), c.undo) << c.width;
        EXPECT_EQ (toolbar.getRedoButton().getBounds(), c.redo) << c.width;
        EXPECT_EQ (toolbar.getPreviousButton().getBounds(), R (0, 24, 20, 20)) << c.width;
        EXPECT_EQ (toolbar.getNextButton().getBounds(), R (24, 24, 20, 20)) << c.width;
        EXPECT_EQ (toolbar.presetLabel.getBounds(), c.label) << c.width;
    }
}

TEST_F (ToolbarButtonsTest, PresetLine)
{
    const auto tertiary = Theme::Colours::textTertiary;
    const auto accent = Theme::Colours::accentText;
    struct Case
    {
        const char* source;
        const char* name;
        const char* text;
        const char* tooltip;
        juce::Colour colour;
    };
    const Case cases[] = {
        { "Factory", "Opening", "Opening", "Factory | Opening", accent },
        { "User", "Night Drive (edited)", "Night Drive (edited)", "User | Night Drive (edited)", accent },
        { "", "Loose", "Loose", "Loose", accent },
        { "User", "", "", "", tertiary },
        { "", "", "", "", tertiary },
    };
    for (const auto& c : cases)
    {
        toolbar.setPresetInfo (c.source, c.name);
        EXPECT_EQ (toolbar.presetLabel.getText(), c.text) << c.name;
        EXPECT_EQ (toolbar.presetLabel.getTooltip(), c.tooltip) << c.name;
        EXPECT_EQ (toolbar.presetLabel.findColour (juce::Label::textColourId), c.colour) << c.name;
    }
}

TEST_F (ToolbarButtonsTest, ButtonsFireTheirHooks)
{
    for (auto* button : { &toolbar.getBrowserButton(), &toolbar.getInitButton(), &toolbar.getPreviousButton(),
                          &toolbar.getNextButton(), &toolbar.getUndoButton(), &toolbar.getRedoButton() })
        clickOn (*button);
    EXPECT_EQ (fired, juce::StringArray ({ "browser", "init", "previous", "next", "undo", "redo" }));

    struct Tip
    {
        juce::TextButton& button;
        const char* tooltip;
    };
    const Tip tips[] = {
        { toolbar.getInitButton(), "Load the Default preset." }, { toolbar.getBrowserButton(), "Open the preset browser." },
        { toolbar.getPreviousButton(), "Previous preset." },     { toolbar.getNextButton(), "Next preset." },
        { toolbar.getUndoButton(), "Undo the last edit." },      { toolbar.getRedoButton(), "Redo the last edit." },
    };
    for (const auto& t : tips)
        EXPECT_EQ (t.button.getTooltip(), t.tooltip);

    // Unset hooks do nothing.
    toolbar.onInit = nullptr;
    clickOn (toolbar.getInitButton());
    EXPECT_EQ (fired.size(), 6);
}

TEST_F (ToolbarButtonsTest, UndoAndRedoFollowWhatIsPossible)
{
    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    const auto normal = juce::MouseCursor (juce::MouseCursor::NormalCursor);
    EXPECT_TRUE (toolbar.getUndoButton().isEnabled()) << "enabled until the editor says otherwise";

    toolbar.setUndoRedoEnabled (false, true);
    EXPECT_FALSE (toolbar.getUndoButton().isEnabled());
    EXPECT_EQ (toolbar.getUndoButton().getMouseCursor(), normal);
    EXPECT_TRUE (toolbar.getRedoButton().isEnabled());
    EXPECT_EQ (toolbar.getRedoButton().getMouseCursor(), hand);
    clickOn (toolbar.getUndoButton());
    clickOn (toolbar.getRedoButton());
    EXPECT_EQ (fired, juce::StringArray ("redo"));

    toolbar.setUndoRedoEnabled (true, false);
    EXPECT_EQ (toolbar.getUndoButton().getMouseCursor(), hand);
    EXPECT_EQ (toolbar.getRedoButton().getMouseCursor(), normal);
    clickOn (toolbar.getUndoButton());
    clickOn (toolbar.getRedoButton());
    EXPECT_EQ (fired, juce::StringArray ({ "redo", "undo" }));
}

TEST_F (ToolbarButtonsTest, SnapshotDrawsIconsAndTheLineInsideTheirBoxes)
{
    toolbar.setPresetInfo ("User", "Night Drive at the Warehouse (edited)");
    toolbar.setUndoRedoEnabled (true, false);
    const auto image = GuiTest::snapshotAndWrite (backdrop, "toolbar", 1.0f);
    GuiTest::snapshotAndWrite (backdrop, "toolbar-x3", 3.0f);

    const auto origin = toolbar.getPosition();
    auto inkIn = [&] (const juce::Component& c, float minBrightness)
    {
        const auto area = c.getBounds() + origin;
        return GuiTest::boundsOfPixels (image.getClippedImage (area.reduced (1)),
                                        [minBrightness] (juce::Colour p) { return p.getBrightness() > minBrightness; })
               + area.getPosition() + juce::Point<int> (1, 1);
    };

    // Each icon-only button shows its icon inside the button, away from the border.
    for (auto* button : { &toolbar.getPreviousButton(), &toolbar.getNextButton(), &toolbar.getUndoButton() })
    {
        const auto area = button->getBounds() + origin;
        const auto ink = inkIn (*button, 0.5f);
        EXPECT_FALSE (ink.isEmpty()) << button->getButtonText();
        EXPECT_TRUE (area.reduced (4).contains (ink)) << button->getButtonText() << " " << ink.toString();
    }

    // The preset line in the accent colour, inside its label.
    const auto labelArea = toolbar.presetLabel.getBounds() + origin;
    const auto line = GuiTest::boundsOfPixels (image, [] (juce::Colour p) { return p.getBlue() > 150 && p.getRed() < 140; });
    ASSERT_FALSE (line.isEmpty());
    EXPECT_TRUE (labelArea.contains (line.withTrimmedTop (0))) << line.toString() << " in " << labelArea.toString();
}
