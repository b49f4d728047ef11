/*
 * Drives a single pattern thumbnail through mouse input, setters and painting, and checks what it
 * reports and which pixels it touches. The fixture builds the thumbnail on a real processor, with
 * callbacks that only count, so a test sends events and then compares the counts. Paint tests
 * either draw into an image and compare pixels, or place the thumbnail on the desktop and record
 * the areas repainted. Most expected coordinates assume the 84 by 84 bounds set in the fixture.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Pattern/PatternThumbnail.h"
#include "UI/Theme/LaneColours.h"

#include <cmath>
#include <limits>

namespace
{
    // Stands in for the editor, which is the drag container of the real window.
    struct DragHost : juce::Component, juce::DragAndDropContainer
    {
    };

    // The field order matters: the case table below fills this in by position as clicks,
    // double-clicks, right clicks, drag starts and anchor.
    struct Counts
    {
        int clicks = 0;
        int doubleClicks = 0;
        int rightClicks = 0;
        int dragStarts = 0;
        juce::Point<float> anchor;
    };

    class Thumbnail : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            // The base must run first, because the thumbnail is constructed from the processor it
            // provides.
            ProcessorFixture::SetUp();
            thumbnail = std::make_unique<PatternThumbnail> (*processor);
            thumbnail->setSlotIndex (3);
            thumbnail->setPattern (processor->getPatternLibrary().getPattern (3));
            thumbnail->setBounds (0, 0, 84, 84);
            thumbnail->onClick = [this] { ++counts.clicks; };
            thumbnail->onDoubleClick = [this] { ++counts.doubleClicks; };
            thumbnail->onRightClick = [this] { ++counts.rightClicks; };
            // Keeps the point the thumbnail reports, so a test can check the position as well as
            // the count.
            thumbnail->onDragStart = [this] (juce::Point<float> p) { ++counts.dragStarts; counts.anchor = p; };
        }

        void TearDown() override
        {
            // The thumbnail was built on the processor, so it has to go before the base class
            // tears that down.
            thumbnail.reset();
            ProcessorFixture::TearDown();
        }

        std::unique_ptr<PatternThumbnail> thumbnail;
        Counts counts;
    };

    const juce::Point<float> centre { 42.0f, 42.0f };
    const juce::Point<float> penIcon { 74.0f, 8.0f };
}

TEST_F (Thumbnail, PressDragAndReleaseTable)
{
    struct Case
    {
        const char* what;
        bool sequencerOn;
        bool inContainer;
        bool locked;
        juce::Point<float> press;
        // The distance in pixels. The move is (0.6, 0.8) times this value, so 5 becomes (3, 4),
        // which is exactly 5 long.
        float dragBy; // 0: press and release in place
        Counts expected;
    };

    // The click survives a move of 5 pixels and is lost at 6. The 6-pixel move is only 3.6 by 4.8,
    // so the straight distance counts and not either axis alone. A drag past the limit loses its
    // click even when no drag can start, for want of the sequencer or a container.
    const Case cases[] = {
        { "click", false, true, false, centre, 0.0f, { 1, 0, 0, 0, {} } },
        { "pen press opens the editor at once", false, true, false, penIcon, 0.0f, { 0, 1, 0, 0, {} } },
        { "locked pen press is a click", false, true, true, penIcon, 0.0f, { 1, 0, 0, 0, {} } },
        { "5-pixel drag still clicks", false, true, false, centre, 5.0f, { 1, 0, 0, 0, {} } },
        { "6-pixel drag cancels the click", false, true, false, centre, 6.0f, { 0, 0, 0, 0, {} } },
        { "drag needs the sequencer", false, true, false, centre, 20.0f, { 0, 0, 0, 0, {} } },
        { "drag with the sequencer on", true, true, false, centre, 20.0f, { 0, 0, 0, 1, {} } },
        { "drag needs a container", true, false, false, centre, 20.0f, { 0, 0, 0, 0, {} } },
        { "short drag without a container clicks", true, false, false, centre, 5.0f, { 1, 0, 0, 0, {} } },
        { "locked thumbnail still drags", true, true, true, centre, 20.0f, { 0, 0, 0, 1, {} } },
    };

    for (const auto& c : cases)
    {
        setParameter (ParameterIds::stepSequencerEnabled, c.sequencerOn ? 1.0f : 0.0f);
        // A new host for every case, so that no drag state of the container carries over.
        DragHost host;
        host.setBounds (0, 0, 200, 200);
        if (c.inContainer)
            host.addAndMakeVisible (*thumbnail);
        // The thumbnail is shared by all cases, so the lock is set both ways and the counts are
        // cleared after the setup.
        thumbnail->setLocked (c.locked);
        counts = {};

        if (c.dragBy == 0.0f)
            GuiTest::click (*thumbnail, c.press);
        else
            GuiTest::drag (*thumbnail, c.press, { c.press.translated (c.dragBy * 0.6f, c.dragBy * 0.8f) });

        EXPECT_EQ (counts.clicks, c.expected.clicks) << c.what;
        EXPECT_EQ (counts.doubleClicks, c.expected.doubleClicks) << c.what;
        // No case presses the right button, so zero is expected whatever the table says.
        EXPECT_EQ (counts.rightClicks, 0) << c.what;
        EXPECT_EQ (counts.dragStarts, c.expected.dragStarts) << c.what;
        EXPECT_FALSE (thumbnail->isDragging()) << c.what << ": the release ends the drag";
        // Leaves the thumbnail without a parent for the next case, which may need to run outside a
        // container. The fixture still owns it.
        host.removeChildComponent (thumbnail.get());
    }
}

TEST_F (Thumbnail, DragStartReportsTheAnchorOnScreen)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    DragHost host;
    host.setBounds (0, 0, 300, 300);
    host.addAndMakeVisible (*thumbnail);
    // An offset from the host's origin makes local and screen positions differ, so a missing
    // conversion would show.
    thumbnail->setTopLeftPosition (100, 50);

    GuiTest::drag (*thumbnail, centre, { centre.translated (10.0f, 0.0f) });
    ASSERT_EQ (counts.dragStarts, 1);
    // The expected point is (100, 50) plus (42, 9) inside the thumbnail. The press was at (42,
    // 42), so the anchor is a fixed spot and does not follow the mouse.
    EXPECT_EQ (counts.anchor, host.localPointToGlobal (juce::Point<float> (142.0f, 59.0f)));
}

TEST_F (Thumbnail, RightClicksDoubleClicksAndLocks)
{
    // A right press never clicks, also with the sequencer on.
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    // The counterpart to the table above, which only uses the left button.
    GuiTest::rightClick (*thumbnail, centre);
    EXPECT_EQ (counts.rightClicks, 1);
    EXPECT_EQ (counts.clicks, 0);

    // JUCE's order for a double-click: down, up, down, up, double-click.
    auto doubleClick = [this]
    {
        const auto left = juce::ModifierKeys::leftButtonModifier;
        // The handlers are called directly, with the click number in the last argument, so the
        // order of the five events is exact and no timing is involved.
        thumbnail->mouseDown (GuiTest::mouseEvent (*thumbnail, centre, left, 1));
        thumbnail->mouseUp (GuiTest::mouseEvent (*thumbnail, centre, {}, 1));
        thumbnail->mouseDown (GuiTest::mouseEvent (*thumbnail, centre, left, 2));
        thumbnail->mouseUp (GuiTest::mouseEvent (*thumbnail, centre, {}, 2));
        thumbnail->mouseDoubleClick (GuiTest::mouseEvent (*thumbnail, centre, {}, 2));
    };

    counts = {};
    doubleClick();
    // Both presses count as clicks before the double-click arrives, so a click handler must
    // tolerate running twice.
    EXPECT_EQ (counts.clicks, 2);
    EXPECT_EQ (counts.doubleClicks, 1);

    counts = {};
    thumbnail->setLocked (true);
    doubleClick();
    EXPECT_EQ (counts.clicks, 2) << "a locked slot still selects";
    EXPECT_EQ (counts.doubleClicks, 0) << "but does not open the editor";
}

TEST_F (Thumbnail, PlayheadMarksTheStepOfThePosition)
{
    thumbnail->setPattern (VolumePattern (16, "PAT 4"));

    // The step is the position times the step count, rounded down: 0.0624 * 16 = 0.998 gives 0 and
    // 0.0626 * 16 = 1.002 gives 1. Positions past the end stay on the last step, while negative
    // values and NaN give -1, meaning no playhead.
    const std::pair<float, int> cases[] = {
        { 0.0f, 0 }, { 0.5f, 8 }, { 0.999f, 15 }, { 1.5f, 15 }, { -0.2f, -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1 }, { 0.0624f, 0 }, { 0.0626f, 1 },
    };
    for (auto [position, step] : cases)
    {
        thumbnail->setPlayheadPosition (position);
        EXPECT_EQ (thumbnail->getPlayheadStep(), step) << position;
    }

    // A new step count re-maps the stored position.
    thumbnail->setPlayheadPosition (0.5f);
    thumbnail->setPattern (VolumePattern (32, "PAT 4"));
    // The position is what is kept, not the step: 0.5 * 32 = 16, where 16 steps gave 8.
    EXPECT_EQ (thumbnail->getPlayheadStep(), 16);
}

TEST_F (Thumbnail, PlayheadColumnIsDrawnWhereItRepaints)
{
    // With all gate levels at zero there are no bars in the picture that could hide the playhead
    // or be taken for it.
    VolumePattern silent (16, "PAT 4");
    for (auto& v : silent.steps)
        v = 0.0f;
    thumbnail->setPattern (silent);
    const auto background = juce::Colour (0xff070707);
    const auto before = GuiTest::snapshotOverBackground (*thumbnail, background, "thumbnail-silent");

    thumbnail->setPlayheadPosition (0.5f);
    const auto after = GuiTest::snapshotOverBackground (*thumbnail, background, "thumbnail-playhead");

    const auto column = thumbnail->getStepColumnArea (8);
    const auto inside = column.getCentre();
    EXPECT_NE (GuiTest::pixel (after, inside.x, inside.y), GuiTest::pixel (before, inside.x, inside.y));

    // Step 4 lies well away from the playhead, so it must look the same before and after.
    const auto other = thumbnail->getStepColumnArea (4).getCentre();
    EXPECT_EQ (GuiTest::pixel (after, other.x, other.y), GuiTest::pixel (before, other.x, other.y));

    // The repainted area covers the step's column of the 44-pixel picture at (20, 20).
    EXPECT_EQ (thumbnail->getPreviewArea(), juce::Rectangle<int> (20, 20, 44, 44));
    // Sixteen steps across 44 pixels are 2.75 pixels each, so step 8 starts at 8 * 2.75 = 22 from
    // the left of the picture. The column must reach at least two pixels further to cover the
    // mark.
    EXPECT_LE (column.getX(), 20 + 22);
    EXPECT_GE (column.getRight(), 20 + 22 + 2);
    // One pixel more than the picture at the top and bottom: 20 - 1 = 19 and 44 + 2 = 46.
    EXPECT_EQ (column.getY(), 19);
    EXPECT_EQ (column.getHeight(), 46);
}

TEST_F (Thumbnail, PictureIsRenderedAgainOnlyWhenDirtyOrScaled)
{
    GuiTest::snapshot (*thumbnail);
    // Comparing two juce::Image objects asks whether they share the same pixel data, not whether
    // they look alike. Equality below therefore means the picture was reused and not drawn again.
    const auto first = thumbnail->getPreviewImage();
    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 44);

    GuiTest::snapshot (*thumbnail);
    EXPECT_TRUE (thumbnail->getPreviewImage() == first) << "a plain repaint reuses the picture";

    thumbnail->setLocked (true);
    thumbnail->setStepBadge (3);
    thumbnail->setPlayheadPosition (0.3f);
    GuiTest::snapshot (*thumbnail);
    EXPECT_TRUE (thumbnail->getPreviewImage() == first) << "lock, badge and playhead leave the picture";

    // The selection moves at every step while the sequencer plays.
    const auto unselected = GuiTest::snapshot (*thumbnail);
    thumbnail->setSelected (true);
    thumbnail->setEdited (true);
    thumbnail->setLaneEdited (PatternLanes::pan, true);
    const auto selected = GuiTest::snapshot (*thumbnail);
    EXPECT_TRUE (thumbnail->getPreviewImage() == first) << "selection and edited marks leave the picture";
    EXPECT_NE (selected.getPixelAt (0, 40), unselected.getPixelAt (0, 40)) << "the selected border shows";

    // The picture is kept at display resolution: 44 pixels at scale 2 become 88, so a change of
    // scale renders it anew.
    GuiTest::snapshot (*thumbnail, 2.0f);
    EXPECT_EQ (thumbnail->getPreviewImage().getWidth(), 88);
    GuiTest::snapshot (*thumbnail, 0.5f);
    EXPECT_EQ (thumbnail->getPreviewImage().getWidth(), 44) << "scales below 1 render at 1";

    auto changed = thumbnail->getPattern();
    changed.steps.set (0, 0.25f);
    // The scale changes replaced the first picture, so the reference is taken again. Holding it
    // also keeps the old pixel data alive during the comparison.
    const auto beforeChange = thumbnail->getPreviewImage();
    thumbnail->setPattern (changed);
    GuiTest::snapshot (*thumbnail);
    EXPECT_FALSE (thumbnail->getPreviewImage() == beforeChange);
}

TEST_F (Thumbnail, ANewVariationRepaintsOnlyThePictureUnlessTheMarksChange)
{
    // Repaint areas only reach the probe through a real window, so the thumbnail is put on the
    // desktop by itself.
    GuiTest::allowDesktopWindows();
    thumbnail->addToDesktop (0);
    thumbnail->setVisible (true);
    GuiTest::RepaintProbe probe { *thumbnail };
    // One pixel around the picture belongs to its repaint, as with the playhead column, making 46
    // by 46.
    const auto picture = thumbnail->getPreviewArea().expanded (1);
    const auto whole = thumbnail->getLocalBounds();

    struct Case
    {
        const char* what;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*change) (VolumePattern&);
        bool marksChange;
    };
    // Level and lane values show only inside the picture. The step count, the name and the live
    // random lanes also appear in marks outside it, so those changes need the whole cell.
    const Case cases[] = {
        { "a step's level", [] (VolumePattern& p) { p.steps.set (0, 1.0f - p.steps[0]); }, false },
        { "a secondary lane", [] (VolumePattern& p) { p.getLane (PatternLanes::pan).set (0, 0.5f); }, false },
        { "the step count", [] (VolumePattern& p) { p.steps.add (0.5f); }, true },
        { "the name", [] (VolumePattern& p) { p.name = "OTHER"; }, true },
        { "a live random lane", [] (VolumePattern& p) { p.liveRandom.enabled[0] = ! p.liveRandom.enabled[0]; }, true },
    };
    for (const auto& c : cases)
    {
        // Waits until 100 ms pass without a paint. A late repaint from the previous case would
        // otherwise be added to the area measured next.
        do
            probe.reset();
        while (probe.waitForPaint (100));

        // Starts from the current pattern, so the case differs from what is shown only by its own
        // change.
        auto changed = thumbnail->getPattern();
        c.change (changed);
        thumbnail->setPattern (changed);
        ASSERT_TRUE (probe.waitForPaint()) << c.what;
        EXPECT_EQ (probe.getArea(), c.marksChange ? whole : picture) << c.what;
    }
}

// While the sequencer plays, the selection and the step badges change at every
// step: each repaints only where it shows, never the picture or the icon.
TEST_F (Thumbnail, SelectionAndBadgeRepaintOnlyWhereTheyShow)
{
    GuiTest::allowDesktopWindows();
    thumbnail->addToDesktop (0);
    thumbnail->setVisible (true);
    GuiTest::RepaintProbe probe { *thumbnail };
    const auto whole = thumbnail->getLocalBounds();
    // The selection frame as four strips one pixel thick. In a cell of 84 pixels the last row and
    // column are number 83.
    const juce::Rectangle<int> frame[] = { whole.withHeight (1), whole.withTop (83), whole.withWidth (1), whole.withLeft (83) };
    // Parts that neither the selection nor the badge may repaint.
    const juce::Rectangle<int> kept[] = { thumbnail->getPreviewArea(), thumbnail->getIconArea(), thumbnail->getStepCountAndLiveMarksArea() };
    // Areas are registered before the first change, so that wasPainted can answer for each of them
    // later.
    for (const auto& area : frame)
        probe.watch (area);
    for (const auto& area : kept)
        probe.watch (area);
    probe.watch (thumbnail->getBadgeArea());

    struct Case
    {
        const char* what;
        void (*change) (PatternThumbnail&);
        bool frameShows;
    };
    // The order matters: each entry changes the state the one before it left behind, so every step
    // has something to repaint. Selecting twice in a row, for example, would give the probe
    // nothing new to wait for.
    const Case cases[] = {
        { "selected", [] (PatternThumbnail& t) { t.setSelected (true); }, true },
        { "deselected", [] (PatternThumbnail& t) { t.setSelected (false); }, true },
        { "a badge", [] (PatternThumbnail& t) { t.setStepBadge (3); }, false },
        { "another badge", [] (PatternThumbnail& t) { t.setStepBadge (5); }, false },
        { "no badge", [] (PatternThumbnail& t) { t.setStepBadge (-1); }, false },
    };
    for (const auto& c : cases)
    {
        do
            probe.reset();
        while (probe.waitForPaint (100));

        c.change (*thumbnail);
        ASSERT_TRUE (probe.waitForPaint()) << c.what;
        // The edges are checked one by one, so a repaint that misses a single side is reported
        // with its area.
        for (const auto& area : frame)
            EXPECT_EQ (probe.wasPainted (area), c.frameShows) << c.what << ": the frame's edge " << area.toString();
        // Selection must leave the badge alone, and a badge must leave the frame alone, so the two
        // expectations are opposites.
        EXPECT_EQ (probe.wasPainted (thumbnail->getBadgeArea()), ! c.frameShows) << c.what;
        if (! c.frameShows)
        {
            // Being painted is not enough: the repaint must also stay within one pixel of the
            // badge.
            EXPECT_TRUE (thumbnail->getBadgeArea().expanded (1).contains (probe.getArea())) << c.what;
        }
        for (const auto& area : kept)
            EXPECT_FALSE (probe.wasPainted (area)) << c.what << ": " << area.toString();
    }
}

TEST_F (Thumbnail, SettersReportOnlyRealChanges)
{
    // Badge 9 is out of range and leaves the thumbnail at -1, no badge, while 8 is still accepted.
    thumbnail->setStepBadge (9);
    EXPECT_EQ (thumbnail->getStepBadge(), -1);
    thumbnail->setStepBadge (8);
    EXPECT_EQ (thumbnail->getStepBadge(), 8);

    VolumePattern pattern (16, "PAT 4");
    pattern.panSteps.set (3, 0.5f);
    // Neutral time is 0.5, and a difference of 0.00005 is below the tolerance of 0.0001. Pan at
    // 0.5 is far from its neutral 0, so that lane counts as active from a single step.
    pattern.timeSteps.set (2, 0.50005f);
    thumbnail->setPattern (pattern);
    EXPECT_TRUE (thumbnail->isLaneActive (PatternLanes::pan));
    EXPECT_FALSE (thumbnail->isLaneActive (PatternLanes::time)) << "within 0.0001 of neutral";
    EXPECT_FALSE (thumbnail->isLaneActive (PatternLanes::width));
}

TEST_F (Thumbnail, TooltipsFollowModeLockAndHover)
{
    VolumePattern pattern (16, "PAT 4");
    // Grain is enabled before volume, and width is marked before pan. The tooltip still lists
    // VOL/GRA and PAN/WID, so its order is fixed and does not follow the calls.
    pattern.liveRandom.enabled[PatternLanes::grain] = true;
    pattern.liveRandom.enabled[PatternLanes::volume] = true;
    thumbnail->setPattern (pattern);
    thumbnail->setLaneEdited (PatternLanes::width, true);
    thumbnail->setLaneEdited (PatternLanes::pan, true);

    EXPECT_EQ (thumbnail->getTooltip(), "PAT 4. GATE OFFBEAT. 16 steps. Edited: PAN/WID. Live random: VOL/GRA. "
                                        "Double-click to edit. Right-click to lock.");

    // Hovering over a part with its own action replaces the full description with that action.
    GuiTest::mouseMove (*thumbnail, penIcon);
    EXPECT_EQ (thumbnail->getTooltip(), "Open the pattern editor.");

    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    // This is the anchor's position, where a drag is offered once the sequencer parameter is on.
    GuiTest::mouseMove (*thumbnail, { 42.0f, 9.0f });
    EXPECT_EQ (thumbnail->getTooltip(), "Drag to assign PAT 4 to a step.");
    // Sequencer mode is a separate switch from the parameter. It wins over the hover text,
    // although the mouse is still on the anchor.
    thumbnail->setSequencerMode (true);
    EXPECT_EQ (thumbnail->getTooltip(),
               "Pattern selection is locked while the sequencer is on. Right-click a pattern to lock or unlock it.");
    thumbnail->setSequencerMode (false);

    thumbnail->setLocked (true);
    // The lock also wins over the pen, because a locked slot does not open the editor from there.
    GuiTest::mouseMove (*thumbnail, penIcon);
    EXPECT_EQ (thumbnail->getTooltip(), "Pattern locked. Right-click to unlock.");
    // Leaving ends the hover, so the full description returns, with the lock notice in place of
    // the editing hints.
    thumbnail->mouseExit (GuiTest::mouseEvent (*thumbnail, { 100.0f, 100.0f }));
    EXPECT_TRUE (thumbnail->getTooltip().endsWith (". Pattern locked. Right-click to unlock."));
}

TEST_F (Thumbnail, AnchorShowsWhetherAStepPlaysTheSlot)
{
    const auto background = juce::Colour (0xff070707);
    // Samples the middle of the anchor at (42, 9) over a dark background, where both white and the
    // accent colour stand out.
    const auto anchorPixel = [&] (const char* name)
    { return GuiTest::snapshotOverBackground (*thumbnail, background, name).getPixelAt (42, 9); };

    // The three samples build on each other, so hidden must be taken before the anchor is switched
    // on and free before the slot is marked as used.
    const auto hidden = anchorPixel ("thumbnail-no-anchor");
    thumbnail->setAnchorVisible (true);
    const auto free = anchorPixel ("thumbnail-anchor-free");
    thumbnail->setUsedByStep (true);
    EXPECT_TRUE (thumbnail->isUsedByStep());
    const auto used = anchorPixel ("thumbnail-anchor-used");

    EXPECT_GT (free.getBrightness(), hidden.getBrightness() + 0.5f);
    // White has nearly equal red and blue, while the accent is clearly bluer. The 8-bit channels
    // are promoted to int, so the difference may be negative.
    EXPECT_LT (std::abs (free.getRed() - free.getBlue()), 12) << "white when no step plays the slot";
    EXPECT_GT (used.getBlue() - used.getRed(), 60) << "accent when a step plays it";
}

TEST_F (Thumbnail, PaintingPartOfTheCellDrawsWhatTheWholePaintDrawsThere)
{
    // Every mark on: a paint clipped to an area skips the marks outside it,
    // and must draw the same pixels inside it as a paint of the whole cell.
    auto pattern = processor->getPatternLibrary().getPattern (3);
    for (int lane = 0; lane < PatternLanes::count; ++lane)
        pattern.liveRandom.enabled[(size_t) lane] = true;
    thumbnail->setPattern (pattern);
    thumbnail->setStepBadge (4);
    thumbnail->setAnchorVisible (true);
    thumbnail->setUsedByStep (true);
    thumbnail->setEdited (true);
    thumbnail->setPlayheadPosition (0.3f);
    const auto whole = GuiTest::snapshotAndWrite (*thumbnail, "thumbnail-every-mark");

    // Each area is one that may be repainted on its own. The last one runs from the top edge into
    // the picture, which starts at (20, 20), so it cuts across several marks at once.
    const juce::Rectangle<int> areas[] = {
        thumbnail->getStepColumnArea (thumbnail->getPlayheadStep()),
        thumbnail->getPreviewArea().expanded (1),
        thumbnail->getCaptionArea(),
        thumbnail->getIconArea(),
        thumbnail->getBadgeArea(),
        thumbnail->getStepCountAndLiveMarksArea(),
        juce::Rectangle<int> (8, 8).withCentre (thumbnail->getAnchor().toInt()),
        { 30, 0, 24, 24 },
    };
    for (const auto& area : areas)
    {
        // Starts fully transparent, so a mark wrongly skipped inside the area leaves a visible
        // difference.
        juce::Image part (juce::Image::ARGB, whole.getWidth(), whole.getHeight(), true);
        {
            juce::Graphics g (part);
            // The clip has to be set before painting, since it is what the thumbnail consults to
            // decide which marks to skip.
            g.reduceClipRegion (area);
            thumbnail->paintEntireComponent (g, false);
        }
        // JUCE pulls path edges right of a clip into its last column, which
        // can shade that column a level apart: it is left out.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight() - 1; ++x)
                ASSERT_EQ (GuiTest::pixel (part, x, y), GuiTest::pixel (whole, x, y)) << area.toString() << " at " << x << ", " << y;
    }
}
