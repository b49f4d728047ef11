#include "UI/Theme/DebugForegroundLayer.h"
#include "UI/Theme/DebugOverlay.h"
#include "UI/Theme/DebugRectProvider.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background { 0xff070707 };
const juce::Colour redOnce = background.overlaidWith (juce::Colour (0xccff0000));

// One red outline over the background; a second one on the same pixel would be far brighter.
bool isRedOnce (juce::Colour c)
{
    return GuiTest::nearColour (c, redOnce);
}

struct Provider : juce::Component, DebugRectProvider
{
    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override
    {
        rects.add (getLocalBounds());  // the component's own outline: not drawn again
        rects.add ({ 10, 10, 30, 20 });
        rects.add ({ 10, 10, 30, 20 }); // a duplicate: drawn once
        rects.add ({ 80, 40, 40, 40 }); // cut to the component
        rects.add ({ 150, 0, 10, 10 }); // outside: dropped
    }
};

struct ForegroundLayer : juce::Component, DebugForegroundLayer
{
};

struct ClickCounter : juce::Component
{
    void mouseDown (const juce::MouseEvent&) override { ++clicks; }
    int clicks = 0;
};

// A stand-in for the editor: a dark window with a few children and the overlay on top.
struct Editor : juce::Component
{
    Editor()
    {
        setSize (300, 200);
        provider.setBounds (20, 20, 100, 60);
        clip.setBounds (20, 100, 100, 60);
        scrolled.setBounds (-30, 10, 80, 30); // partly scrolled out of `clip`
        target.setBounds (160, 120, 80, 30);
        addAndMakeVisible (provider);
        addAndMakeVisible (clip);
        clip.addAndMakeVisible (scrolled);
        addAndMakeVisible (target);
        addAndMakeVisible (overlay);
        overlay.setBounds (getLocalBounds());
        addToDesktop (0);
        setVisible (true);
    }

    ~Editor() override { removeFromDesktop(); }

    void paint (juce::Graphics& g) override { g.fillAll (background); }

    Provider provider;
    juce::Component clip, scrolled;
    ClickCounter target;
    DebugOverlay overlay;
};

class DebugOverlayTest : public ::testing::Test
{
protected:
    DebugOverlayTest() { GuiTest::allowDesktopWindows(); }
    void TearDown() override { DebugOverlay::setEnabled (false); }

    static bool isLastChild (const juce::Component& c)
    {
        const auto* parent = c.getParentComponent();
        return parent->getChildComponent (parent->getNumChildComponents() - 1) == &c;
    }

    const juce::ScopedJuceInitialiser_GUI messageLoop;
};
}

TEST_F (DebugOverlayTest, OffDrawsNothingAndClicksPassThrough)
{
    Editor editor;
    ASSERT_TRUE (editor.provider.isShowing());
    const auto withOverlay = GuiTest::snapshot (editor);

    editor.overlay.setVisible (false);
    EXPECT_TRUE (GuiTest::sameImage (withOverlay, GuiTest::snapshot (editor)));
    editor.overlay.setVisible (true);

    // The overlay covers everything yet never takes the mouse.
    EXPECT_EQ (editor.overlay.getBounds(), editor.getLocalBounds());
    EXPECT_EQ (editor.getComponentAt (170, 130), &editor.target);
    EXPECT_EQ (editor.getComponentAt (5, 5), &editor);
    DebugOverlay::setEnabled (true);
    EXPECT_EQ (editor.getComponentAt (170, 130), &editor.target);

    // A real click through the window, where the overlay lies over the target.
    ASSERT_TRUE (GuiTest::showOnDesktop (editor));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, { 170.0f, 130.0f }, juce::ModifierKeys::leftButtonModifier));
    ASSERT_TRUE (GuiTest::windowMouseEvent (editor, { 170.0f, 130.0f }));
    EXPECT_EQ (editor.target.clicks, 1);
}

TEST_F (DebugOverlayTest, OnOutlinesComponentsAndReportedRectanglesOnce)
{
    Editor editor;
    DebugOverlay::setEnabled (true);
    const auto image = GuiTest::snapshotAndWrite (editor, "debug-overlay-on", 2.0f);
    const auto at = [&] (int x, int y) { return image.getPixelAt (x * 2, y * 2); };

    EXPECT_TRUE (isRedOnce (at (0, 0))) << "the editor itself";
    EXPECT_TRUE (isRedOnce (at (20, 50))) << "the provider, whose own full bounds add no second outline";
    EXPECT_TRUE (isRedOnce (at (30, 40))) << "a rectangle reported twice is drawn once";
    EXPECT_TRUE (isRedOnce (at (100, 70))) << "a rectangle cut to the provider";
    EXPECT_EQ (at (170, 25), background) << "a rectangle outside the provider is dropped";
    EXPECT_EQ (at (60, 50), background);

    // The scrolled child is outlined only where its parent shows it.
    EXPECT_TRUE (isRedOnce (at (69, 125)));
    EXPECT_EQ (at (10, 125), background);
}

TEST_F (DebugOverlayTest, ForegroundLayerTakesOverWhileShowing)
{
    Editor editor;
    ForegroundLayer layer;
    layer.setBounds (150, 10, 120, 60);
    editor.addAndMakeVisible (layer);
    DebugOverlay::setEnabled (true);

    auto image = GuiTest::snapshot (editor);
    EXPECT_TRUE (isRedOnce (image.getPixelAt (150, 40)));
    EXPECT_EQ (image.getPixelAt (0, 0), background) << "only the layer's subtree is inspected";
    EXPECT_EQ (image.getPixelAt (20, 50), background);

    layer.setVisible (false);
    image = GuiTest::snapshot (editor);
    EXPECT_TRUE (isRedOnce (image.getPixelAt (0, 0)));
    EXPECT_TRUE (isRedOnce (image.getPixelAt (20, 50)));
}

TEST_F (DebugOverlayTest, SwitchReachesEveryOverlayAndKeepsItInFront)
{
    Editor first, second;
    juce::Component latecomer;
    latecomer.setAlwaysOnTop (true);
    first.addAndMakeVisible (latecomer);
    ASSERT_FALSE (isLastChild (first.overlay));

    // Off, bringing to front does nothing.
    DebugOverlay::bringAllToFront();
    EXPECT_FALSE (isLastChild (first.overlay));

    DebugOverlay::setEnabled (true);
    EXPECT_TRUE (isRedOnce (GuiTest::snapshot (first).getPixelAt (0, 0)));
    EXPECT_TRUE (isRedOnce (GuiTest::snapshot (second).getPixelAt (0, 0)));

    // The overlay's timer puts it back on top.
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return isLastChild (first.overlay); }));

    first.addAndMakeVisible (latecomer);
    latecomer.toFront (false);
    ASSERT_FALSE (isLastChild (first.overlay));
    DebugOverlay::bringAllToFront();
    EXPECT_TRUE (isLastChild (first.overlay));

    // An overlay made while the switch is on draws at once; off again, none does.
    Editor third;
    EXPECT_TRUE (isRedOnce (GuiTest::snapshot (third).getPixelAt (0, 0)));
    DebugOverlay::setEnabled (false);
    EXPECT_EQ (GuiTest::snapshot (first).getPixelAt (0, 0), background);
    EXPECT_EQ (GuiTest::snapshot (third).getPixelAt (0, 0), background);
}
