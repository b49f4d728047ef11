/*
 * Tests the wire drawn during a drag, the splitting of a row into equal cells, and the shuffle
 * panel that uses such a row. The wire is driven by hand: begin it, report pointer or target, then
 * tick, since the drawn end moves in ticks. The panel is driven by simulated clicks and checked
 * both in the processor's stored interval and in the pixels it paints.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Chain/DragWireOverlay.h"
#include "UI/Pattern/LayoutEqualCells.h"
#include "UI/Pattern/SequencerShufflePanel.h"

#include <gtest/gtest.h>

// ---- Drag wire

TEST (DragWireGeometry, ControlPointAndSag)
{
    const juce::Point<float> start (100.0f, 100.0f);

    // A wire on its start has the minimum sag, its control point 0.22 * 4.5 below.
    const auto still = DragWireOverlay::controlPoint (start, start);
    EXPECT_FLOAT_EQ (still.x, 100.0f);
    EXPECT_NEAR (still.y, 100.99f, 1.0e-4f);

    // Horizontal wires bow downwards by 1.04 * sag whichever way they run.
    const auto right = DragWireOverlay::controlPoint (start, { 150.0f, 100.0f });
    EXPECT_NEAR (right.y - 100.0f, 1.04f * 8.0f, 1.0e-4f);
    const auto left = DragWireOverlay::controlPoint (start, { 50.0f, 100.0f });
    EXPECT_NEAR (left.y - 100.0f, 1.04f * 8.0f, 1.0e-4f);

    // These values fit a sag of 0.16 times the distance, held between 4.5 and 22: 100 gives 16,
    // and 137.5 gives 22, where the upper limit begins. The 50-pixel wires above therefore sag by
    // 8.
    EXPECT_FLOAT_EQ (DragWireOverlay::sagFor (0.0f), 4.5f);
    EXPECT_FLOAT_EQ (DragWireOverlay::sagFor (100.0f), 16.0f);
    EXPECT_FLOAT_EQ (DragWireOverlay::sagFor (137.5f), 22.0f);
    EXPECT_FLOAT_EQ (DragWireOverlay::sagFor (1000.0f), 22.0f);
}

TEST (DragWireStates, SnapHysteresisAndEasing)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    DragWireOverlay wire;
    wire.setSize (960, 540);
    EXPECT_FALSE (wire.isVisible());
    bool self = true, children = true;
    wire.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);

    wire.beginWire ({ 100.0f, 100.0f });
    EXPECT_TRUE (wire.isVisible());
    wire.updatePointer ({ 200.0f, 100.0f });
    wire.tick();
    EXPECT_EQ (wire.getDrawnEnd(), juce::Point<float> (150.0f, 100.0f)) << "half the distance per tick";

    // On a target the end jumps there on the next tick.
    wire.setTarget ({ 300.0f, 200.0f });
    wire.tick();
    EXPECT_EQ (wire.getDrawnEnd(), juce::Point<float> (300.0f, 200.0f));

    // Leaving the target keeps the end in place until the pointer is 8 pixels away.
    wire.snapToTarget();
    EXPECT_TRUE (wire.isSnapped());
    // The 8 pixels count from where the pointer was at the snap, (200, 100), not from the target,
    // which is over 140 pixels away. A move of 5 keeps the snap, and one of exactly 8 releases it.
    wire.updatePointer ({ 205.0f, 100.0f });
    wire.tick();
    EXPECT_TRUE (wire.isSnapped());
    EXPECT_EQ (wire.getDrawnEnd(), juce::Point<float> (300.0f, 200.0f));

    wire.updatePointer ({ 208.0f, 100.0f });
    EXPECT_FALSE (wire.isSnapped());
    // The end starts about 136 pixels from the pointer and halves that on each tick, so nine ticks
    // bring it to about 0.27, inside the 0.45 at which it lands. The limit of 100 stops the loop
    // if it never lands.
    int ticks = 0;
    while (wire.getDrawnEnd() != juce::Point<float> (208.0f, 100.0f) && ticks < 100)
    {
        wire.tick();
        ++ticks;
    }
    EXPECT_EQ (wire.getDrawnEnd(), juce::Point<float> (208.0f, 100.0f)) << "lands exactly within 0.45 px";
    EXPECT_LT (ticks, 12);

    // Ending over a target hides the wire at once.
    wire.setTarget ({ 400.0f, 300.0f });
    wire.endWire();
    EXPECT_FALSE (wire.isVisible());
    EXPECT_FALSE (wire.isActive());
    EXPECT_FALSE (wire.hasTargetPoint());

    // Without a wire, reports change nothing.
    wire.setTarget ({ 1.0f, 1.0f });
    EXPECT_FALSE (wire.hasTargetPoint());
}

TEST (DragWirePointer, ConvertedOnceAtAGlobalScaleOf1p5)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    auto& desktop = juce::Desktop::getInstance();
    // The scale factor belongs to the desktop object that all tests in the process share, so it is
    // put back at the end.
    const auto oldScale = desktop.getGlobalScaleFactor();
    desktop.setGlobalScaleFactor (1.5f);

    // The fractions are dropped, not rounded: 300.7 - 100 is 200.7 and becomes 200.
    juce::Component editor;
    editor.setBounds (100, 50, 960, 540);
    // JUCE's desktop mouse position is already in logical pixels: a pointer at
    // (300, 200) over an editor at (100, 50) is at (200, 150) in the editor.
    EXPECT_EQ (DragWireOverlay::pointerIn (editor, { 300.7f, 200.2f }), juce::Point<float> (200.0f, 150.0f));

    desktop.setGlobalScaleFactor (oldScale);
}

TEST (DragWirePaint, DrawsTheCableOnlyWhileActive)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    DragWireOverlay wire;
    wire.setSize (300, 200);
    wire.beginWire ({ 20.0f, 100.0f });
    wire.setTarget ({ 280.0f, 100.0f });
    // The drawn end reaches the target only on a tick, so without this one the snapshot would show
    // a wire still at its start.
    wire.tick();
    const auto image = GuiTest::snapshotAndWrite (wire, "drag-wire");
    // The cable sags below the straight line between its ends.
    const auto control = DragWireOverlay::controlPoint ({ 20.0f, 100.0f }, { 280.0f, 100.0f });
    // A curve with one control point passes halfway between its chord and that point at its
    // middle. Here the sag is at its limit of 22, the control point lies at 100 + 1.04 * 22 =
    // 122.88, and the cable crosses x = 150 near y = 111.
    const int midY = juce::roundToInt ((100.0f + control.y) * 0.5f);
    EXPECT_GT (image.getPixelAt (150, midY).getAlpha(), 0x80);
    EXPECT_EQ (image.getPixelAt (150, 100).getAlpha(), 0);

    wire.endWire();
    const auto hidden = GuiTest::snapshot (wire);
    EXPECT_EQ (hidden.getPixelAt (150, midY).getAlpha(), 0);
}

// ---- Equal cells

TEST (LayoutEqualCells, Table)
{
    juce::Rectangle<int> cells[4];
    // The width is divided first and the 4-pixel gaps are cut out after. Thirds of 100 round to
    // edges at 33 and 67, and each inner edge gives up 2 pixels on both sides: 0 to 31, 35 to 65,
    // 69 to 100. Outer cells lose only one side, so they may be wider than inner ones.
    layoutEqualCells ({ 0, 0, 100, 20 }, 3, cells);
    EXPECT_EQ (cells[0], juce::Rectangle<int> (0, 0, 31, 20));
    EXPECT_EQ (cells[1], juce::Rectangle<int> (35, 0, 30, 20));
    EXPECT_EQ (cells[2], juce::Rectangle<int> (69, 0, 31, 20));

    layoutEqualCells ({ 0, 20, 360, 28 }, 4, cells);
    EXPECT_EQ (cells[0], juce::Rectangle<int> (0, 20, 88, 28));
    EXPECT_EQ (cells[1], juce::Rectangle<int> (92, 20, 86, 28));
    EXPECT_EQ (cells[2], juce::Rectangle<int> (182, 20, 86, 28));
    EXPECT_EQ (cells[3], juce::Rectangle<int> (272, 20, 88, 28));

    layoutEqualCells ({ 5, 6, 70, 8 }, 1, cells);
    EXPECT_EQ (cells[0], juce::Rectangle<int> (5, 6, 70, 8));

    // With a count of zero the output array must not be written at all.
    const juce::Rectangle<int> untouched (1, 2, 3, 4);
    cells[0] = untouched;
    layoutEqualCells ({ 0, 0, 100, 20 }, 0, cells);
    EXPECT_EQ (cells[0], untouched);

    // Each share is 1.5 pixels, less than the 4 an inner cell gives up, so the width is held at
    // zero instead of going negative.
    layoutEqualCells ({ 0, 0, 6, 10 }, 4, cells);
    for (const auto& cell : cells)
        EXPECT_GE (cell.getWidth(), 0);
    EXPECT_EQ (cells[1].getWidth(), 0);
    EXPECT_EQ (cells[2].getWidth(), 0);
}

// ---- Sequencer shuffle panel

class ShufflePanelTest : public ProcessorFixture
{
};

TEST_F (ShufflePanelTest, IntervalIsWrittenOnReleaseInThePressedCellOnly)
{
    processor->setShuffleBars (1);
    SequencerShufflePanel panel (*processor);
    EXPECT_EQ (panel.getWidth(), 360);
    EXPECT_EQ (panel.getSegmentBounds (0), juce::Rectangle<int> (0, 20, 88, 28));
    EXPECT_EQ (panel.getSegmentBounds (3), juce::Rectangle<int> (272, 20, 88, 28));

    const auto centre = [&] (int i) { return panel.getSegmentBounds (i).getCentre().toFloat(); };
    // Pressing in one cell and releasing in another must write nothing, so the interval stays at
    // 1.
    GuiTest::drag (panel, centre (1), { centre (2) });
    EXPECT_EQ (processor->getShuffleBars(), 1);

    GuiTest::rightClick (panel, centre (3));
    EXPECT_EQ (processor->getShuffleBars(), 1);

    GuiTest::click (panel, centre (3));
    EXPECT_EQ (processor->getShuffleBars(), 8);

    const auto image = GuiTest::snapshotAndWrite (panel, "shuffle-panel");
    // The selected cell carries the accent outline, the others the border.
    const auto selected = image.getPixelAt (272, 34);
    const auto other = image.getPixelAt (0, 34);
    EXPECT_GT (selected.getBlue(), 200);
    EXPECT_LT (other.getBlue(), 100);

    // A reopened panel shows the stored interval.
    SequencerShufflePanel reopened (*processor);
    const auto again = GuiTest::snapshot (reopened);
    EXPECT_EQ (again.getPixelAt (272, 34), selected);
}

TEST_F (ShufflePanelTest, AnIntervalOutsideTheCellsSelectsNone)
{
    // 3 matches no cell, so each left edge must show the plain border colour.
    processor->setShuffleBars (3);
    SequencerShufflePanel panel (*processor);
    const auto image = GuiTest::snapshot (panel);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT (image.getPixelAt (panel.getSegmentBounds (i).getX(), 34).getBlue(), 100) << i;
}
