/*
 * Drives a PatternSelector, a grid of 32 pattern thumbnails, with mouse events, drags and
 * parameter changes, and checks what the thumbnails show and which callbacks fire. The Selector
 * fixture builds it on a real processor and records its callbacks in vectors that the tests
 * compare. A test usually changes the processor or its library first and then tells the selector
 * to catch up, through calls such as updateStepBadges() or refreshThumbnailFromLibrary(). The last
 * test draws the grid into images and samples their pixels.
 */
#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Pattern/DragDescription.h"
#include "UI/Pattern/PatternSelector.h"

#include <optional>
#include <vector>

namespace
{
    // The index is passed as a var so that tests can send a double or an int64 and see which
    // number types a drop accepts. The returned var holds a counted reference to the object, so
    // nobody has to delete it.
    juce::var stepDrag (juce::var index)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("type", "step");
        o->setProperty ("stepIndex", index);
        return juce::var (o);
    }

    class Selector : public ProcessorFixture
    {
    protected:
        void SetUp() override
        {
            // Has to run first, because the selector is built on the processor that the base
            // fixture provides.
            ProcessorFixture::SetUp();
            setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
            selector = std::make_unique<PatternSelector> (*processor);
            // At this size the cells are 84 pixels square, so the clicks at 40, 40 in the tests
            // land well inside a thumbnail.
            selector->setSize (728, 360);
            selector->onPatternClicked = [this] (int slot) { clicked.push_back (slot); };
            selector->onPatternDoubleClicked = [this] (int slot) { doubleClicked.push_back (slot); };
            selector->onStepDropped = [this] (int pattern, int step) { dropped.push_back ({ pattern, step }); };
            selector->onWireTargetChanged = [this] (std::optional<juce::Point<float>> p) { targets.push_back (p); };
        }

        void TearDown() override
        {
            // The selector was built on the processor, so it is destroyed before the base fixture
            // tears down.
            selector.reset();
            ProcessorFixture::TearDown();
        }

        // Dereferences the result without a check, so slot must be from 0 to 31.
        PatternThumbnail& thumb (int slot) { return *selector->getThumbnail (slot); }

        juce::Point<int> centreOf (int slot) { return thumb (slot).getBounds().getCentre(); }

        // The source component only has to exist during the call. The position is in the
        // selector's coordinates, the same ones centreOf() returns.
        void drop (juce::var description, juce::Point<int> at)
        {
            juce::Component source;
            selector->itemDropped ({ description, &source, at });
        }

        // Runs one block with the transport at the start of the given bar.
        void playBlockAtBar (int bar, bool playing)
        {
            playHead.playing = playing;
            // Four quarter notes and two seconds per bar agree with each other at 120 beats per
            // minute in 4/4 time.
            playHead.ppq = 4.0 * bar;
            playHead.seconds = 2.0 * bar;
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            processOneBlock (buffer);
        }

        std::unique_ptr<PatternSelector> selector;
        std::vector<int> clicked, doubleClicked;
        std::vector<std::pair<int, int>> dropped;
        // An entry without a value means that the selector reported that the wire has no target
        // any more.
        std::vector<std::optional<juce::Point<float>>> targets;
    };
}

TEST_F (Selector, LaysOutFourRowsOfEightSquareCells)
{
    struct Case { int w, h, cell; std::vector<int> rowTops; };
    // A cell is the smaller of what width and height allow, with gaps of 8. At 600 x 400 the width
    // gives (600 - 7 * 8) / 8 = 68 and the height would allow 94. The four rows then leave 400 -
    // 272 = 128 spare pixels, shared as gaps of 43, 43 and 42.
    const Case cases[] = {
        { 728, 360, 84, { 0, 92, 184, 276 } },
        { 600, 400, 68, { 0, 111, 222, 332 } },
        { 400, 200, 64, { 0, 72, 144, 216 } }, // too small: 64-pixel cells overflow the grid
    };

    for (const auto& c : cases)
    {
        selector->setSize (c.w, c.h);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 8; ++column)
                EXPECT_EQ (thumb (row * 8 + column).getBounds(),
                           juce::Rectangle<int> (column * (c.cell + 8), c.rowTops[(size_t) row], c.cell, c.cell))
                    << c.w << "x" << c.h << " slot " << row * 8 + column;
    }
}

// Badges count steps from 1, and -1 means no badge. When several steps use one slot, the playing
// step names it, or else the lowest.
TEST_F (Selector, StepBadgesNameTheLowestStepOrThePlayingOne)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    // The parameter runs from 0 to 1 over 32 slots, so slot n is n / 31. Steps 2 to 7 end up on
    // slots 22 to 27, while steps 0 and 1 are both moved to slot 7 below.
    for (int step = 0; step < 8; ++step)
        setParameter (ParameterIds::stepPattern[step], (float) (20 + step) / 31.0f);
    setParameter (ParameterIds::stepPattern[0], 7.0f / 31.0f);
    setParameter (ParameterIds::stepPattern[1], 7.0f / 31.0f);

    playBlockAtBar (1, true);
    // Makes sure that playback really reached step 1, because the badge of slot 7 depends on it.
    ASSERT_TRUE (processor->isPlaybackActive());
    ASSERT_EQ (processor->getCurrentStep(), 1);
    selector->updateStepBadges();
    EXPECT_EQ (thumb (7).getStepBadge(), 2);
    EXPECT_EQ (thumb (22).getStepBadge(), 3);
    EXPECT_EQ (thumb (0).getStepBadge(), -1);

    // The processor has to run a block with the transport stopped before it stops reporting a
    // playing step; slot 7 then falls back to its lowest step.
    playBlockAtBar (1, false);
    selector->updateStepBadges();
    EXPECT_EQ (thumb (7).getStepBadge(), 1);

    // 0.5 x 31 = 15.5 rounds up to slot 16.
    setParameter (ParameterIds::stepPattern[5], 0.5f);
    selector->updateStepBadges();
    EXPECT_EQ (thumb (16).getStepBadge(), 6);
    // Step 5 has moved from slot 25 to slot 16, so the old slot must lose its badge.
    EXPECT_EQ (thumb (25).getStepBadge(), -1);

    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    selector->updateStepBadges();
    for (int slot = 0; slot < 32; ++slot)
        EXPECT_EQ (thumb (slot).getStepBadge(), -1);
}

// While the sequencer runs the patterns, a click must neither select nor report anything, but a
// double click and a right click still work.
TEST_F (Selector, SequencerModeBlocksSelectionButNotOpeningOrLocking)
{
    GuiTest::click (thumb (5), { 40.0f, 40.0f });
    EXPECT_EQ (clicked, std::vector<int> { 5 });
    EXPECT_EQ (selector->getSelectedIndex(), 5);
    EXPECT_TRUE (thumb (5).isSelected());
    EXPECT_FALSE (thumb (0).isSelected());

    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    selector->setSequencerMode (true);
    clicked.clear();
    GuiTest::click (thumb (9), { 40.0f, 40.0f });
    EXPECT_TRUE (clicked.empty());
    EXPECT_EQ (selector->getSelectedIndex(), 5);

    thumb (9).mouseDoubleClick (GuiTest::mouseEvent (thumb (9), { 40.0f, 40.0f }, {}, 2));
    EXPECT_EQ (doubleClicked, std::vector<int> { 9 });

    // The parameter writes above reach the history at once; the lock toggle must add nothing.
    processor->clearUndoHistory();
    // Read first so that the checks hold whichever lock state the slot starts with.
    const bool wasLocked = processor->getPatternLibrary().getPattern (9).locked;
    GuiTest::rightClick (thumb (9), { 40.0f, 40.0f });
    // The lock is kept in the library and shown by both the selector and the thumbnail, so all
    // three are checked for the same state.
    EXPECT_EQ (processor->getPatternLibrary().getPattern (9).locked, ! wasLocked);
    EXPECT_EQ (selector->isSlotLocked (9), ! wasLocked);
    EXPECT_EQ (thumb (9).isLocked(), ! wasLocked);
    EXPECT_FALSE (processor->getUndoManager().canUndo()) << "a lock toggle makes no undo step";
    EXPECT_EQ (selector->getSelectedIndex(), 5);

    // Slots outside 0 to 31 must be ignored; it is enough here that both calls return.
    selector->toggleSlotLock (40);
    selector->setSlotLocked (-1, true);
}

// Only the parameter is switched here, without setSequencerMode(), so accepting a step drag
// follows the sequencer parameter itself.
TEST_F (Selector, StepDropsNeedTheSequencerAndAThumbnail)
{
    EXPECT_FALSE (selector->isInterestedInDragSource ({ stepDrag (2), nullptr, {} })) << "sequencer off";
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    EXPECT_TRUE (selector->isInterestedInDragSource ({ stepDrag (2), nullptr, {} }));
    EXPECT_FALSE (selector->isInterestedInDragSource ({ makePatternDragDescription (2), nullptr, {} }));

    // Hovering also reports the anchor point of the slot as the target for the wire, and moving
    // into a gap reports an empty target.
    selector->itemDragMove ({ stepDrag (2), nullptr, centreOf (12) });
    EXPECT_EQ (selector->getHoveredIndex(), 12);
    EXPECT_TRUE (thumb (12).isSelectorHover());
    ASSERT_EQ (targets.size(), 1u);
    EXPECT_EQ (targets.back(), selector->getAnchorPoint (12));

    selector->itemDragMove ({ stepDrag (2), nullptr, { 88, 40 } }); // the gap between slots 0 and 1
    EXPECT_EQ (selector->getHoveredIndex(), -1);
    EXPECT_FALSE (targets.back().has_value());

    // Only this first drop counts. Its index 2.7 is cut to step 2, while the others fail in turn
    // for missing a thumbnail, for an index of type int64 and for being a pattern drag.
    drop (stepDrag (2.7), centreOf (12));
    drop (stepDrag (3), { 88, 40 });
    drop (stepDrag ((juce::int64) 3), centreOf (4));
    drop (makePatternDragDescription (1), centreOf (4));
    EXPECT_EQ (dropped, (std::vector<std::pair<int, int>> { { 12, 2 } }));
    EXPECT_FALSE (thumb (12).isSelectorHover());

    // Turning drops off wins even though the sequencer parameter is still on, so the count stays
    // at 1.
    selector->setStepDropsEnabled (false);
    drop (stepDrag (1), centreOf (12));
    EXPECT_EQ (dropped.size(), 1u);
}

TEST_F (Selector, DropTargetPulseEndsWithFullAnchorsAndOneEmptyTarget)
{
    selector->setDropTargetActive (true);
    EXPECT_TRUE (selector->isDropTargetActive());
    EXPECT_TRUE (thumb (3).isDropTarget());
    // Waits until the pulse has visibly started. Otherwise the check for full alpha at the end
    // would pass even if nothing had ever pulsed.
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return thumb (3).getPulseAlpha() < 0.99f; }));
    // Gives the switch-off a hover to clear, and the recorded targets are emptied next so that
    // only its own report is counted.
    selector->setHoveredIndex (3);

    targets.clear();
    selector->setDropTargetActive (false);
    EXPECT_FALSE (thumb (3).isDropTarget());
    EXPECT_EQ (selector->getHoveredIndex(), -1);
    ASSERT_EQ (targets.size(), 1u);
    EXPECT_FALSE (targets[0].has_value());
    for (int slot = 0; slot < 32; ++slot)
        EXPECT_FLOAT_EQ (thumb (slot).getPulseAlpha(), 1.0f);

    selector->setDropTargetActive (false);
    EXPECT_EQ (targets.size(), 1u) << "unchanged state reports nothing";
}

TEST_F (Selector, LibraryRefreshMarksEditedLanesAndLivePatternsKeepThem)
{
    auto& library = processor->getPatternLibrary();
    VolumePattern pattern (16, "PAT 3");
    library.setPattern (2, pattern);
    // Makes the stored pattern the saved state, so that only the width change made after it counts
    // as an edit.
    library.markAllSaved();
    pattern.widthSteps.set (1, 0.3f);
    library.setPattern (2, pattern);

    selector->refreshThumbnailFromLibrary (2);
    EXPECT_TRUE (thumb (2).isEdited());
    EXPECT_TRUE (thumb (2).isLaneEdited (PatternLanes::width));
    EXPECT_FALSE (thumb (2).isLaneEdited (PatternLanes::volume));
    EXPECT_TRUE (thumb (2).isLaneActive (PatternLanes::width));

    // A live pattern changes only the picture. A width of 1 is that lane's default and makes it
    // inactive, while the grain value makes grain active, and the edited mark still comes from the
    // library.
    auto live = pattern;
    live.widthSteps.set (1, 1.0f);
    live.grainSteps.set (0, 0.5f);
    selector->showLivePattern (2, live);
    EXPECT_TRUE (thumb (2).isEdited()) << "the edited marks describe the library";
    EXPECT_FALSE (thumb (2).isLaneActive (PatternLanes::width));
    EXPECT_TRUE (thumb (2).isLaneActive (PatternLanes::grain));

    library.markAllSaved();
    selector->refreshThumbnailFromLibrary (2);
    EXPECT_FALSE (thumb (2).isEdited());
    EXPECT_FALSE (thumb (2).isLaneEdited (PatternLanes::width));
}

// Sets up everything that the sequencer shows, including a hover from a drag in progress, and then
// checks that switching off leaves none of it behind.
TEST_F (Selector, TurningTheSequencerOffClearsBadgesAnchorsAndHover)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    selector->setSequencerMode (true);
    selector->setAnchorsVisible (true);
    selector->setStepDropsEnabled (true);
    selector->updateStepBadges();
    selector->itemDragEnter ({ stepDrag (0), nullptr, centreOf (6) });
    EXPECT_EQ (selector->getHoveredIndex(), 6);
    EXPECT_TRUE (thumb (6).isSequencerMode());

    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    selector->setSequencerMode (false);
    selector->setAnchorsVisible (false);
    selector->setStepDropsEnabled (false);
    selector->updateStepBadges();
    EXPECT_EQ (selector->getHoveredIndex(), -1);
    EXPECT_FALSE (selector->areStepDropsEnabled());
    EXPECT_FALSE (selector->areAnchorsVisible());
    for (int slot = 0; slot < 32; ++slot)
    {
        EXPECT_EQ (thumb (slot).getStepBadge(), -1);
        EXPECT_FALSE (thumb (slot).isAnchorVisible());
        EXPECT_FALSE (thumb (slot).isSequencerMode());
    }
    // With drops off, a new drag over the same thumbnail must not bring the hover back.
    selector->itemDragEnter ({ stepDrag (0), nullptr, centreOf (6) });
    EXPECT_EQ (selector->getHoveredIndex(), -1);
}

TEST_F (Selector, PicturesOfTheGrid)
{
    const auto background = juce::Colour (0xff070707);
    auto& library = processor->getPatternLibrary();

    auto edited = library.getPattern (2);
    edited.panSteps.set (4, -0.8f);
    edited.pitchSteps.set (8, 7.0f);
    library.setPattern (2, edited);
    // Refreshed before markAllSaved() below, while the library still sees slot 2 as edited, so
    // that the thumbnail shows its edited marks.
    selector->refreshThumbnailFromLibrary (2);

    auto live = library.getPattern (9);
    live.liveRandom.enabled[PatternLanes::volume] = true;
    live.liveRandom.enabled[PatternLanes::pitch] = true;
    live.liveRandom.enabled[PatternLanes::grain] = true;
    library.setPattern (9, live);
    library.markAllSaved();
    selector->refreshThumbnailFromLibrary (9);

    processor->setPatternLocked (5, true);
    selector->refreshThumbnailFromLibrary (5);
    selector->setSelectedIndex (4);
    thumb (0).setPlayheadPosition (0.4f);
    // The mouse event is sent directly to the thumbnail, so the hover look does not depend on
    // where the real pointer is.
    thumb (4).mouseEnter (GuiTest::mouseEvent (thumb (4), { 40.0f, 40.0f }));
    GuiTest::snapshotOverBackground (*selector, background, "selector-728x360-off");
    GuiTest::snapshotOverBackground (*selector, background, "selector-728x360-off-x2", 2.0f);

    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    // Assigns every third slot, 0, 3, 6 and so on up to 21, to the eight steps.
    for (int step = 0; step < 8; ++step)
        setParameter (ParameterIds::stepPattern[step], (float) (step * 3) / 31.0f);
    selector->setSequencerMode (true);
    selector->setAnchorsVisible (true);
    selector->updateStepBadges();
    for (int step = 0; step < 8; ++step)
        thumb (step * 3).setUsedByStep (true);
    selector->setDropTargetActive (true);
    selector->setHoveredIndex (10);
    selector->setSize (600, 400);
    GuiTest::snapshotOverBackground (*selector, background, "selector-600x400-sequencer-x2", 2.0f);

    // The lock icon, the live-random dots and the edited pen are drawn in their boxes.
    const auto image = GuiTest::snapshotOverBackground (*selector, background, "selector-600x400-sequencer");
    // The icon area is relative to the thumbnail, so its position is added to reach image pixels.
    // That works only at scale 1, which is why the doubled picture is not used here.
    const auto lockBox = thumb (5).getIconArea() + thumb (5).getPosition();
    bool lockDrawn = false;
    for (int y = lockBox.getY(); y < lockBox.getBottom(); ++y)
        for (int x = lockBox.getX(); x < lockBox.getRight(); ++x)
            lockDrawn = lockDrawn || image.getPixelAt (x, y).getBlue() > 0x80;
    EXPECT_TRUE (lockDrawn);
    // Slot 9 sits in the second row and column, at 76, 111 with 68-pixel cells, so the dot is
    // looked for at 76 + 68 - 9 = 135 and 111 + 28 = 139.
    const auto dot = thumb (9).getPosition() + juce::Point<int> (thumb (9).getWidth() - 9, 28);
    EXPECT_GT (image.getPixelAt (dot.x, dot.y).getBlue(), 0x80) << "the VOL live-random dot";
}
