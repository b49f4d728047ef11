/*
 * Drives a whole editor with simulated mouse input and checks that the processor, the pattern
 * library and the widgets agree afterwards. Most steps follow one path: click a widget, let the
 * message loop run, then compare stored state with what another widget shows. The editor and
 * processor come from the fixture and are shared by the helpers, and some helpers close and
 * replace the window. Tests that loop over a table reuse one editor and processor, so each pass
 * has to leave or set up a known state for the next.
 */
#include "EditorFixture.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Browser/PresetIdentity.h"
#include "UI/Browser/PresetRowLayout.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

// Paths through the editor that cross widgets: a change made in one block (or
// while a block is covered) must show in the others, as a user meets them.
namespace
{
    // The accessors look their widget up through the current editor on each call, so they still
    // work after a test has swapped the window. A reference kept from before the swap does not.
    class EditorAcrossWidgetsTest : public EditorFixture
    {
    protected:
        PatternController& patterns() { return editor->getPatternController(); }
        PatternSelector& selector() { return patterns().getSelector(); }
        PatternEditor& laneEditor() { return patterns().getEditor(); }
        PatternThumbnail& thumbnail (int slot) { return *selector().getThumbnail (slot); }
        SequencerBlock& sequencerBlock() { return editor->getSequencerController().getBlock(); }
        ToolbarButtons& toolbar() { return editor->getToolbar(); }
        // The parameter runs from 0 to 1 over 32 slots, so slot 5 is stored as 5/31. Rounding is
        // needed because the product may come out just under 5, which a plain cast would turn into
        // 4.
        int activeSlot() const { return (int) std::lround (parameterValue (ParameterIds::activePattern) * 31.0f); }
        bool sequencerOn() const { return parameterValue (ParameterIds::stepSequencerEnabled) > 0.5f; }
        VolumePattern libraryPattern (int slot) const { return processor->getPatternLibrary().getPattern (slot); }

        void clickOn (juce::Component& part)
        {
            GuiTest::click (part, part.getLocalBounds().getCentre().toFloat());
            settle();
        }

        // Drags the VOL lane of the open slot across steps first..last (0-based) to a value.
        void dragVolumeSteps (int first, int last, float value)
        {
            // Each event lands in the middle of a cell: with cells 20 wide, step 1 is at left +
            // 1.5 * 20 = left + 30. The press covers the first step and every later step gets its
            // own drag event.
            const auto grid = laneEditor().getGridLayout();
            const auto y = grid.yOf (value) - (value > 0.5f ? 1.0f : 0.0f);
            const auto x = [&] (int step) { return (float) grid.left + ((float) step + 0.5f) * grid.cellWidth; };
            const auto left = juce::ModifierKeys::leftButtonModifier;
            const juce::Point<float> from { x (first), y };
            laneEditor().mouseDown (GuiTest::mouseEvent (laneEditor(), from, left));
            for (int step = first + 1; step <= last; ++step)
                laneEditor().mouseDrag (GuiTest::mouseEvent (laneEditor(), { x (step), y }, left, 1, from, true));
            laneEditor().mouseUp (GuiTest::mouseEvent (laneEditor(), { x (last), y }, {}, 1, from, true));
            settle();
        }

        // Steps 2-4 of the volume lane, to a value they do not hold yet.
        void editVolumeOfSteps2To4 (int slot)
        {
            // Picks the far end of the range from step 3's present value, so that step moves by at
            // least a half: 0.8 goes to 0, 0.3 goes to 1. A fixed value could match the pattern
            // already there and leave nothing edited.
            const auto value = libraryPattern (slot).steps[2] > 0.5f ? 0.0f : 1.0f;
            dragVolumeSteps (1, 3, value);
            ASSERT_TRUE (laneEditor().isEdited());
        }

        void clickLaneEditorControl (PatternEditor::HeaderControl control)
        {
            GuiTest::click (laneEditor(), laneEditor().getHeaderLayout().bounds (control).getCentre().toFloat());
            settle();
        }

        void clickWhenEnabled (juce::Button& button)
        {
            // A button may become enabled only after the message loop has run, so this waits
            // first. A failed assertion leaves this helper without clicking, but the calling test
            // goes on.
            ASSERT_TRUE (GuiTest::pumpUntil ([&] { return button.isEnabled(); })) << button.getButtonText();
            clickOn (button);
        }

        // The pattern picture a slot's thumbnail draws (without its playhead).
        juce::Image picture (int slot)
        {
            // The snapshot makes the thumbnail paint, which brings its preview up to date. The
            // copy is needed because JUCE images share their pixels, and a later redraw could
            // otherwise change a picture kept for comparison.
            GuiTest::snapshot (thumbnail (slot));
            return thumbnail (slot).getPreviewImage().createCopy();
        }

        bool undoEnabled() { return toolbar().getUndoButton().isEnabled(); }
        bool redoEnabled() { return toolbar().getRedoButton().isEnabled(); }

        // The modal layer's visible title, empty when no dialog shows.
        juce::String modalTitle()
        {
            if (! editor->getModal().isVisible())
                return {};
            // Takes the first visible label among the children, so the title has to come before
            // any other visible label in the child order.
            for (auto* child : editor->getModal().getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
                    return label->getText();
            return {};
        }

        // Answers the browser's own "Unsaved Changes" question when it comes.
        void acceptUnsavedChangesIfAsked()
        {
            // Does nothing when another dialog or none is showing, so callers can use it whether
            // or not the question came up.
            if (modalTitle() == "Unsaved Changes")
            {
                ASSERT_TRUE (answerModal ("OK"));
            }
        }

        // A slot edited in the lane editor and left open when the window closed.
        VolumePattern parkEditOfSlot (int slot)
        {
            // The edit is read before the window closes, since the lane editor goes with it.
            // Widget references taken before this call must be fetched again afterwards.
            openSlot (slot);
            editVolumeOfSteps2To4 (slot);
            const auto edit = laneEditor().getPendingEdit();
            closeEditor();
            settle();
            editor = openEditor();
            return edit;
        }

        void pointerTo (juce::Component& part, juce::Point<float> p, juce::ModifierKeys mods = {})
        {
            ASSERT_TRUE (GuiTest::windowMouseEvent (part, p, mods));
        }

        // A point of a preset row, in the list's coordinates: on its star or on its name.
        juce::Point<float> rowPoint (int row, bool star)
        {
            auto& browser = editor->getPresetBrowser();
            // Row bounds depend on the scroll position, so the list scrolls and settles before
            // they are read. The result is only good until the list scrolls again.
            browser.getPresetList().scrollToEnsureRowIsOnscreen (row);
            settle();
            const auto bounds = browser.getRowBounds (row);
            return (star ? PresetRowLayout::getStarBounds (bounds).getCentre() : bounds.getTopLeft().translated (60, 16))
                .toFloat();
        }
    };
}

// ---- Saved pattern edits and the undo history

TEST_F (EditorAcrossWidgetsTest, SavedPatternEditIsOneUndoStepOnAnEmptyHistory)
{
    // The opening preset as a fresh instance has it: nothing to undo yet.
    ASSERT_FALSE (undoEnabled());
    // A copy of the library's pattern, so it keeps the old content while the slot is edited.
    const auto original = libraryPattern (3);

    openSlot (3);
    editVolumeOfSteps2To4 (3);
    const auto edited = laneEditor().getPendingEdit();
    clickLaneEditorControl (PatternEditor::HeaderControl::save);
    ASSERT_FALSE (patterns().isEditorOpen());
    ASSERT_TRUE (libraryPattern (3).isEquivalentTo (edited));

    // The button follows the history with a delay, so the test waits for it instead of reading it
    // straight after the save.
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return undoEnabled(); })) << "Save made an undo step";
    EXPECT_EQ (processor->getUndoManager().getUndoDescription(), "Edit Pattern");

    clickOn (toolbar().getUndoButton());
    EXPECT_TRUE (libraryPattern (3).isEquivalentTo (original)) << "Undo took the edit back";
    // Undo being disabled again shows that the save added exactly one step to the empty history.
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return redoEnabled() && ! undoEnabled(); }));

    clickOn (toolbar().getRedoButton());
    EXPECT_TRUE (libraryPattern (3).isEquivalentTo (edited));
}

namespace
{
    struct ThumbnailCase
    {
        const char* name;
        bool playing; // the transport runs (the slot plays no live random)
    };

    const ThumbnailCase thumbnailCases[] = { { "transport stopped", false }, { "transport playing", true } };
}

TEST_F (EditorAcrossWidgetsTest, ThumbnailFollowsTheLibraryThroughUndoAndRedoOfASavedEdit)
{
    makeNeutral();
    settle();

    for (const auto& c : thumbnailCases)
    {
        SCOPED_TRACE (c.name);
        // Some history first: SEQ on and off again, and slot 3 made the active one.
        clickOn (sequencerBlock().getSequencerButton());
        clickOn (sequencerBlock().getSequencerButton());
        clickOn (thumbnail (3));
        ASSERT_FALSE (sequencerOn());
        ASSERT_EQ (activeSlot(), 3);
        ASSERT_TRUE (GuiTest::pumpUntil ([this] { return undoEnabled(); }));

        // Both the pattern and its picture are kept, so the later checks can tell a thumbnail with
        // the right data but an old image from one that is fully up to date.
        const auto original = libraryPattern (3);
        const auto before = picture (3);

        openSlot (3);
        editVolumeOfSteps2To4 (3);
        clickLaneEditorControl (PatternEditor::HeaderControl::save);
        const auto edited = libraryPattern (3);
        ASSERT_FALSE (edited.isEquivalentTo (original));
        if (c.playing)
            renderBlocks (4, true);
        ASSERT_EQ (processor->isPlaybackActive(), c.playing);
        // Taken with the transport already in this case's state, so the picture after Redo is
        // compared under the same conditions.
        const auto after = picture (3);
        ASSERT_FALSE (GuiTest::sameImage (before, after));

        clickWhenEnabled (toolbar().getUndoButton());
        if (c.playing)
            renderBlocks (1, true);
        tick();
        ASSERT_TRUE (libraryPattern (3).isEquivalentTo (original));
        EXPECT_TRUE (thumbnail (3).getPattern().isEquivalentTo (original)) << "undo: the picture is the library's";
        EXPECT_TRUE (GuiTest::sameImage (picture (3), before));

        clickWhenEnabled (toolbar().getRedoButton());
        if (c.playing)
            renderBlocks (1, true);
        tick();
        ASSERT_TRUE (libraryPattern (3).isEquivalentTo (edited));
        EXPECT_TRUE (thumbnail (3).getPattern().isEquivalentTo (edited)) << "redo: the picture is the library's";
        EXPECT_TRUE (GuiTest::sameImage (picture (3), after));

        // A library change the lane editor did not make shows as well.
        processor->pushPatternEdit (3, edited, original);
        if (c.playing)
            renderBlocks (1, true);
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return thumbnail (3).getPattern().isEquivalentTo (original); }))
            << "a change from elsewhere";

        // Stops the transport and waits until the processor reports it, so that a playing case
        // does not leak into what follows.
        renderBlocks (1, false);
        GuiTest::pumpUntil ([this] { return ! processor->isPlaybackActive(); });
        tick();
    }
}

// ---- The pattern grid after it was covered

namespace
{
    enum class Cover { browser, laneEditor };

    struct CoverCase
    {
        const char* name;
        Cover cover;
        bool sequencerAfter; // SEQ as the covered grid's click leaves it
    };

    const CoverCase coverCases[] = {
        { "browser, SEQ turned off", Cover::browser, false },
        { "browser, SEQ turned on", Cover::browser, true },
        { "lane editor, SEQ turned off", Cover::laneEditor, false },
        { "lane editor, SEQ turned on", Cover::laneEditor, true },
    };
}

TEST_F (EditorAcrossWidgetsTest, PatternGridFollowsTheSequencerChangedWhileCovered)
{
    makeNeutral();
    settle();

    for (const auto& c : coverCases)
    {
        SCOPED_TRACE (c.name);
        // Starts from the opposite state, so the single click made under the cover arrives at
        // sequencerAfter. A case that ends with SEQ on therefore begins at 0.
        setParameter (ParameterIds::stepSequencerEnabled, c.sequencerAfter ? 0.0f : 1.0f);
        setParameter (ParameterIds::activePattern, 0.0f);
        // The grid has to show the starting mode before it is covered. Otherwise it might pass the
        // final check without having followed any change.
        ASSERT_TRUE (GuiTest::pumpUntil ([&] { return selector().isSequencerMode() != c.sequencerAfter; }));

        if (c.cover == Cover::browser)
            clickOn (toolbar().getBrowserButton());
        else
            openSlot (2);
        ASSERT_FALSE (selector().isVisible());

        // The SEQ button stays in reach under either cover.
        clickOn (sequencerBlock().getSequencerButton());
        ASSERT_EQ (sequencerOn(), c.sequencerAfter);
        // Gives timers and queued updates time to run while the grid is still hidden, so the check
        // below covers a grid that had its chance to miss the change.
        GuiTest::pumpFor (100);

        if (c.cover == Cover::browser)
            clickOn (toolbar().getBrowserButton());
        else
            clickLaneEditorControl (PatternEditor::HeaderControl::cancel);
        ASSERT_TRUE (selector().isVisible());
        settle();

        EXPECT_EQ (selector().isSequencerMode(), c.sequencerAfter);
        EXPECT_EQ (selector().areAnchorsVisible(), c.sequencerAfter);
        EXPECT_EQ (thumbnail (5).isSequencerMode(), c.sequencerAfter);
        EXPECT_EQ (thumbnail (5).getTooltip().startsWith ("Pattern selection is locked"), c.sequencerAfter);

        // Read before the click, as the locked case expects both to stay as they were. In the
        // other case the active slot was set to 0 above, so selecting 5 is a real change.
        const auto highlighted = selector().getSelectedIndex();
        const auto active = activeSlot();
        clickOn (thumbnail (5));
        if (c.sequencerAfter)
        {
            EXPECT_EQ (selector().getSelectedIndex(), highlighted) << "the highlight stays with the sequencer";
            EXPECT_EQ (activeSlot(), active);
        }
        else
        {
            EXPECT_EQ (activeSlot(), 5) << "the click selects";
            EXPECT_EQ (selector().getSelectedIndex(), 5);
        }
    }
}

TEST_F (EditorAcrossWidgetsTest, PatternGridFollowsAPresetLoadedWithASingleClickInTheBrowser)
{
    // With the sequencer off at first, only the loaded preset can turn it on.
    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! selector().isSequencerMode(); }));

    clickOn (toolbar().getBrowserButton());
    ASSERT_TRUE (editor->isBrowserOpen());
    const auto& rows = editor->getPresetBrowser().getVisiblePresets();
    // Looks for a preset tagged as using the sequencer instead of relying on a fixed position.
    // Running off the end of the list fails the assertion below.
    int row = 0;
    while (row < rows.size() && ! rows[row].tags.sequencer)
        ++row;
    ASSERT_LT (row, rows.size()) << "a preset with the sequencer on";

    auto& list = editor->getPresetBrowser().getPresetList();
    const auto point = rowPoint (row, false);
    // The button is down in the first event and up in the second at the same point, which makes
    // one click. The events go in through the window, so they take the route of real input.
    pointerTo (list, point, juce::ModifierKeys::leftButtonModifier);
    pointerTo (list, point);
    settle();
    acceptUnsavedChangesIfAsked();
    ASSERT_TRUE (GuiTest::pumpUntil ([this] { return sequencerOn(); }));
    ASSERT_TRUE (editor->isBrowserOpen()) << "a single click keeps the browser open";
    GuiTest::pumpFor (100);

    clickOn (toolbar().getBrowserButton());
    ASSERT_TRUE (selector().isVisible());
    settle();
    EXPECT_TRUE (selector().isSequencerMode());
    EXPECT_TRUE (selector().areAnchorsVisible());
    EXPECT_TRUE (thumbnail (0).isSequencerMode());
}

// ---- Pattern edits parked when the window closed

TEST_F (EditorAcrossWidgetsTest, ParkedEditShowsOnItsSlotInANewWindow)
{
    const auto saved = libraryPattern (3);
    const auto edit = parkEditOfSlot (3);
    ASSERT_TRUE (processor->hasPendingEdit (3));
    // The lane editor is closed in the new window, so the thumbnail can only have the edit from
    // what the processor kept.
    ASSERT_FALSE (patterns().isEditorOpen());

    EXPECT_TRUE (thumbnail (3).getPattern().isEquivalentTo (edit)) << "the picture is the parked edit";
    EXPECT_FALSE (thumbnail (3).getPattern().isEquivalentTo (saved));
    EXPECT_TRUE (thumbnail (3).isEdited());
    EXPECT_TRUE (thumbnail (3).isLaneEdited (PatternLanes::volume));
    // The slot beside it is the control: the mark must not spread to slots without a parked edit.
    EXPECT_FALSE (thumbnail (4).isEdited());

    // A later refresh of the grid keeps showing it.
    editor->refreshAll();
    EXPECT_TRUE (thumbnail (3).getPattern().isEquivalentTo (edit));
    EXPECT_TRUE (thumbnail (3).isEdited());
}

namespace
{
    enum class Action { next, previous, init, browser };
    enum class Reply { cancel, discard, save };

    struct ParkedCase
    {
        const char* name;
        Action action;
        Reply reply;
    };

    // Browser is tried with all three replies because it leaves the preset in place, so the slot's
    // final pattern can be compared. The other actions cover a selection.
    const ParkedCase parkedCases[] = {
        { "Next, Cancel", Action::next, Reply::cancel },         { "Next, Discard", Action::next, Reply::discard },
        { "Previous, Save", Action::previous, Reply::save },     { "Init, Cancel", Action::init, Reply::cancel },
        { "Init, Discard", Action::init, Reply::discard },       { "Browser, Cancel", Action::browser, Reply::cancel },
        { "Browser, Discard", Action::browser, Reply::discard }, { "Browser, Save", Action::browser, Reply::save },
    };
}

TEST_F (EditorAcrossWidgetsTest, ParkedEditIsGuardedByTheUnsavedPatternEditsPrompt)
{
    for (const auto& c : parkedCases)
    {
        SCOPED_TRACE (c.name);
        // Read afresh for each case, since earlier ones may have saved an edit or loaded another
        // preset.
        const auto original = libraryPattern (3);
        const auto presetBefore = processor->getPresetManager().getCurrentPreset().id;
        const auto edit = parkEditOfSlot (3);
        ASSERT_TRUE (processor->hasPendingEdit (3));

        // Fetched only after the edit was parked, because parking replaces the window and its
        // toolbar.
        auto& button = c.action == Action::next       ? toolbar().getNextButton()
                       : c.action == Action::previous ? toolbar().getPreviousButton()
                       : c.action == Action::init     ? toolbar().getInitButton()
                                                      : toolbar().getBrowserButton();
        clickOn (button);
        ASSERT_EQ (modalTitle(), EditorComponent::patternEditsTitle);
        ASSERT_TRUE (answerModal (c.reply == Reply::cancel ? "Cancel" : c.reply == Reply::discard ? "Discard" : "Save"));
        // A second question about the preset itself may follow the one about pattern edits, and
        // the action does not go on until it is answered.
        acceptUnsavedChangesIfAsked();
        settle();

        const bool loads = c.action != Action::browser;
        if (c.reply == Reply::cancel)
        {
            EXPECT_TRUE (processor->hasPendingEdit (3)) << "Cancel keeps the edit";
            EXPECT_TRUE (thumbnail (3).isEdited());
            EXPECT_EQ (processor->getPresetManager().getCurrentPreset().id, presetBefore);
            EXPECT_FALSE (editor->isBrowserOpen());
            // Cancel leaves the edit parked, so it is removed here by hand. Otherwise the next
            // case would begin with slot 3 still pending.
            processor->clearPendingEdit (3);
            processor->revertPatternSlot (3);
        }
        else
        {
            EXPECT_FALSE (processor->hasPendingEdit (3));
            if (loads)
            {
                // Next and Previous must end on a different preset id. For Init the condition
                // holds at once, so no change of id is asked of it.
                EXPECT_TRUE (GuiTest::pumpUntil ([&] {
                    return processor->getPresetManager().getCurrentPreset().id != presetBefore
                           || c.action == Action::init;
                }));
            }
            else
            {
                EXPECT_TRUE (editor->isBrowserOpen());
                const auto kept = c.reply == Reply::save ? edit : original;
                EXPECT_TRUE (libraryPattern (3).isEquivalentTo (kept)) << "Save writes, Discard drops";
                // Compares two truths: after Save the latest undo step must be the pattern edit,
                // and after Discard it must not be.
                EXPECT_EQ (processor->getUndoManager().getUndoDescription() == "Edit Pattern", c.reply == Reply::save);
                // Closes the browser again, so the grid is uncovered for the checks below and for
                // the next case.
                clickOn (toolbar().getBrowserButton());
            }
            // A saved edit differs from the preset as stored; a dropped one, or a new preset, does not.
            const auto edited = c.reply == Reply::save && ! loads;
            EXPECT_TRUE (GuiTest::pumpUntil ([&] { return thumbnail (3).isEdited() == edited; }));
            EXPECT_TRUE (thumbnail (3).getPattern().isEquivalentTo (libraryPattern (3)));
        }
        ASSERT_FALSE (editor->getModal().isVisible());
        settle();
    }
}

// ---- The favourite star's hover help

TEST_F (EditorAcrossWidgetsTest, StarHoverHelpFollowsTheStarAtOnce)
{
    clickOn (toolbar().getBrowserButton());
    auto& browser = editor->getPresetBrowser();
    // The whole list comes from the loader's thread; its arrival lays the rows
    // out again under the pointer.
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return browser.hasWholeList(); }, 10000));
    auto& list = browser.getPresetList();
    // Not every preset can be a favourite, so the first one that can is used. It must start
    // without a star, because the first click below is expected to add one.
    int row = 0;
    while (row < browser.getVisiblePresets().size() && ! isFavoritablePresetId (browser.getVisiblePresets()[row].id))
        ++row;
    ASSERT_LT (row, browser.getVisiblePresets().size());
    const auto id = browser.getVisiblePresets()[row].id;
    ASSERT_FALSE (processor->getPresetManager().isFavorite (id));

    const auto star = rowPoint (row, true);
    // The pointer comes in one pixel to the left and then moves onto the star, so the list sees a
    // movement as well as an arrival.
    pointerTo (list, star.translated (-1.0f, 0.0f));
    pointerTo (list, star);
    auto& panel = editor->getHoverPanel();
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return panel.isVisible() && panel.getBody() == "Add to favorites."; }));

    // Each pair holds the state after the click and the help that must then show. The help names
    // what the next click would do, so a starred preset offers removal.
    const std::pair<bool, const char*> clicks[] = { { true, "Remove from favorites." }, { false, "Add to favorites." } };
    for (const auto& [starred, help] : clicks)
    {
        // Two clicks within the double-click time would be one double-click.
        GuiTest::pumpFor (juce::MouseEvent::getDoubleClickTimeout() + 50);
        pointerTo (list, star, juce::ModifierKeys::leftButtonModifier);
        pointerTo (list, star);
        settle();
        EXPECT_EQ (processor->getPresetManager().isFavorite (id), starred);
        // On a loaded machine the click's events may reach the help a little
        // after the click itself; the pointer does not move meanwhile.
        EXPECT_TRUE (GuiTest::pumpUntil ([&] { return panel.isVisible() && panel.getBody() == juce::String (help); }, 1000))
            << "without moving the pointer: " << panel.getBody();
    }
}

// ---- Undo steps of quick gestures

namespace
{
    enum class Control { sidechain, limiter, slot, sequencer };

    struct GestureCase
    {
        const char* name;
        Control first, second;
    };

    const GestureCase gestureCases[] = {
        { "two attached buttons", Control::sidechain, Control::limiter },
        { "a named change, then an attached button", Control::slot, Control::sidechain },
        { "an attached button, then a named change", Control::limiter, Control::slot },
        { "two named changes", Control::slot, Control::sequencer },
    };
}

TEST_F (EditorAcrossWidgetsTest, TwoQuickGesturesOnDifferentControlsAreTwoUndoSteps)
{
    makeNeutral();
    settle();

    auto& ducking = editor->getSidechainBlock();
    // Reads the value straight from the parameter, so the comparison does not depend on how soon a
    // widget repaints.
    const auto valueOf = [this] (Control control)
    {
        switch (control)
        {
            case Control::sidechain: return parameterValue (ParameterIds::sidechainEnabled);
            case Control::limiter: return parameterValue (ParameterIds::limiterEnabled);
            case Control::slot: return parameterValue (ParameterIds::activePattern);
            case Control::sequencer: return parameterValue (ParameterIds::stepSequencerEnabled);
        }
        return 0.0f;
    };
    // Unlike clickOn, this does not settle afterwards. Settling between the two gestures would
    // give the state time to flush and the case under test would not arise.
    const auto use = [&] (Control control)
    {
        // The casts give the branches one common type, which the conditional operator needs to
        // choose between different widget classes.
        auto& part = control == Control::sidechain ? (juce::Component&) ducking.getScButton()
                     : control == Control::limiter ? (juce::Component&) ducking.getLimiterButton()
                     : control == Control::slot    ? (juce::Component&) thumbnail (7)
                                                   : (juce::Component&) sequencerBlock().getSequencerButton();
        // No message-loop round in between: the parameter state has flushed nothing yet.
        GuiTest::click (part, part.getLocalBounds().getCentre().toFloat());
    };

    for (const auto& c : gestureCases)
    {
        SCOPED_TRACE (c.name);
        // Both values must be reset for each case. The second case ends with slot 7 active after
        // its Redo, and the third case's click on slot 7 would then change nothing. SEQ has to be
        // off because it locks slot selection.
        setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
        setParameter (ParameterIds::activePattern, 0.0f);
        settle();
        // A named step ends the suspension that follows a load; the history starts empty.
        processor->beginUndoTransaction ("Start");
        processor->clearUndoHistory();

        const auto firstBefore = valueOf (c.first);
        const auto secondBefore = valueOf (c.second);
        use (c.first);
        use (c.second);
        // Both values are read after both gestures. The assertions make sure each click had an
        // effect, without which the undo checks would prove nothing.
        const auto firstAfter = valueOf (c.first);
        const auto secondAfter = valueOf (c.second);
        ASSERT_NE (firstAfter, firstBefore);
        ASSERT_NE (secondAfter, secondBefore);

        clickWhenEnabled (toolbar().getUndoButton());
        EXPECT_EQ (valueOf (c.second), secondBefore) << "the first undo takes the second gesture back";
        EXPECT_EQ (valueOf (c.first), firstAfter) << "and only that";

        clickWhenEnabled (toolbar().getUndoButton());
        EXPECT_EQ (valueOf (c.first), firstBefore);

        // Two undos and one redo must leave only the first gesture applied. If the gestures had
        // merged into one step, the redo would bring both back.
        clickWhenEnabled (toolbar().getRedoButton());
        EXPECT_EQ (valueOf (c.first), firstAfter);
        EXPECT_EQ (valueOf (c.second), secondBefore);
        processor->clearUndoHistory();
    }
}

// ---- Playheads stopped under a cover

TEST_F (EditorAcrossWidgetsTest, SlotPlayheadsClearWhenPlaybackStopsUnderACover)
{
    makeNeutral();
    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    // The parameter takes a value from 0 to 1, so slot 2 of 0 to 31 is 2/31.
    setParameter (ParameterIds::activePattern, 2.0f / 31.0f);
    settle();

    for (const auto cover : { Cover::browser, Cover::laneEditor })
    {
        SCOPED_TRACE (cover == Cover::browser ? "browser" : "lane editor");
        // Starting playback again also renews slot 2's playhead for the second cover, which the
        // first pass left cleared.
        renderBlocks (8, true);
        tick();
        ASSERT_GE (thumbnail (2).getPlayheadStep(), 0) << "slot 2 shows where it plays";
        ASSERT_EQ (editor->getHighlightedThumbnail(), 2);

        if (cover == Cover::browser)
            clickOn (toolbar().getBrowserButton());
        else
            openSlot (5);
        // Playback goes on for a while under the cover and stops there, so the grid is hidden at
        // the moment of the stop.
        renderBlocks (2, true);
        tick();
        renderBlocks (2, false);
        ASSERT_TRUE (GuiTest::pumpUntil ([this] { return ! processor->isPlaybackActive(); }));
        tick();
        tick();
        // The old playhead is still set on purpose: hidden thumbnails are not updated, and this
        // proves there is something left to clear when the grid returns.
        EXPECT_GE (thumbnail (2).getPlayheadStep(), 0) << "hidden thumbnails wait";

        if (cover == Cover::browser)
            clickOn (toolbar().getBrowserButton());
        else
            clickLaneEditorControl (PatternEditor::HeaderControl::cancel);
        ASSERT_TRUE (selector().isVisible());
        // One tick after uncovering must be enough to clear the playhead on every slot. A negative
        // step means no playhead, and -1 below means no highlighted thumbnail.
        tick();
        for (int slot = 0; slot < PatternSelector::numSlots; ++slot)
            EXPECT_LT (thumbnail (slot).getPlayheadStep(), 0) << slot;
        EXPECT_EQ (editor->getHighlightedThumbnail(), -1);
    }
}

// The opening preset's load suspends undo until the user's first step. A knob's
// gesture is such a step too, though its attachment begins the undo step on the
// undo manager itself: Undo must take it back, on a fresh instance as in a host.
TEST_F (EditorAcrossWidgetsTest, AKnobGestureRightAfterTheOpeningLoadIsUndoable)
{
    settle();
    auto& mix = editor->getGlobalBlock().getMixKnob();
    const auto before = parameterValue (ParameterIds::globalVolume);
    const auto centre = mix.getLocalBounds().getCentre().toFloat();
    // The drag arrives as two moves, 20 and 40 pixels down, yet a single Undo must return to the
    // value from before the press. The whole gesture therefore has to be one step.
    GuiTest::drag (mix, centre, { centre.translated (0.0f, 20.0f), centre.translated (0.0f, 40.0f) });
    ASSERT_NE (parameterValue (ParameterIds::globalVolume), before);

    clickWhenEnabled (toolbar().getUndoButton());
    EXPECT_EQ (parameterValue (ParameterIds::globalVolume), before);
}

// ---- A theme change

TEST_F (EditorAcrossWidgetsTest, ThemeChangeRecolours)
{
    const auto wrong = juce::Colours::red;
    // The expected text colour is the palette's with an alpha of 0xe6, which is 230 of 255 or
    // about 90 percent.
    const auto textColour = Theme::getPalette()[Theme::Palette::text].withAlpha ((juce::uint8) 0xe6);

    auto& undoButton = toolbar().getUndoButton();
    auto& mixLabel = editor->getGlobalBlock().getMixValueLabel();
    // The widgets are given wrong values first. Their normal colours would match the palette
    // already, and the checks would pass even if the theme change did nothing.
    undoButton.setColour (juce::TextButton::textColourOffId, wrong);
    undoButton.setColour (juce::TextButton::textColourOnId, wrong);
    mixLabel.setColour (juce::Label::textColourId, wrong);
    editor->getLookAndFeel().setColour (juce::ComboBox::backgroundColourId, wrong);
    toolbar().presetLabel.setText ("stale", juce::dontSendNotification);

    {
        // Paints still due from opening the window are waited for and then discarded, so the area
        // measured later belongs to the theme change alone. The block ends the probe before the
        // editor it watches is closed.
        GuiTest::RepaintProbe probe (*editor);
        ASSERT_TRUE (probe.waitForPaint());
        probe.reset();

        // Listeners run before this call returns, so colours can be checked at once; only the
        // repaint needs waiting for.
        Theme::Manager::getInstance().sendSynchronousChangeMessage();

        EXPECT_EQ (undoButton.findColour (juce::TextButton::textColourOffId), textColour);
        EXPECT_EQ (undoButton.findColour (juce::TextButton::textColourOnId), textColour);
        EXPECT_EQ (mixLabel.findColour (juce::Label::textColourId), textColour);
        EXPECT_EQ (editor->getLookAndFeel().findColour (juce::ComboBox::backgroundColourId),
                   Theme::getPalette()[Theme::Palette::field]);
        EXPECT_NE (toolbar().presetLabel.getText(), "stale") << "the preset line is set again";
        ASSERT_TRUE (probe.waitForPaint());
        EXPECT_EQ (probe.getArea(), editor->getLocalBounds()) << "the whole editor repaints";
    }

    // A closed editor no longer listens.
    closeEditor();
    // If the closed editor were still registered, this message would reach a destroyed object.
    Theme::Manager::getInstance().sendSynchronousChangeMessage();
    settle();
}
