#include "EditorFixture.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Browser/PresetRowLayout.h"

namespace
{
    constexpr float quarter = 0.25f;

    // A user's session through the real window: every press, drag and release
    // goes through the X server to the editor, as the mouse would send them.
    class EditorDriveThroughTest : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            makeNeutral();
            setParameter (ParameterIds::limiterEnabled, 0.0f);
            // An edit the browser tracks for sure, so its loads ask "Unsaved Changes" first.
            setParameter (ParameterIds::swing, 0.9f);
            for (int step = 0; step < 8; ++step)
                setParameter (ParameterIds::stepPattern[step], 0.0f);
            // Slot 3 plays at a quarter of the level, everything else at full level.
            setSlotPattern (3, flatPattern (quarter));
            editor->getPatternController().refreshThumbnails();
            editor->getPatternController().refreshLiveThumbnails();
            settle();
        }

        static VolumePattern flatPattern (float gate)
        {
            VolumePattern pattern (16, "Flat");
            for (int i = 0; i < 16; ++i)
                pattern.steps.set (i, gate);
            return pattern;
        }

        void press (juce::Component& c, juce::Point<float> p)
        {
            ASSERT_TRUE (GuiTest::windowMouseEvent (c, p, juce::ModifierKeys::leftButtonModifier));
        }
        void release (juce::Component& c, juce::Point<float> p) { ASSERT_TRUE (GuiTest::windowMouseEvent (c, p, {})); }

        void clickAt (juce::Component& c, juce::Point<float> p)
        {
            press (c, p);
            release (c, p);
            settle();
        }
        void clickOn (juce::Component& c) { clickAt (c, c.getLocalBounds().getCentre().toFloat()); }

        // Press at `from`, move there in small steps, release at `to`; `during` runs before the release.
        void dragAcross (juce::Component& c, juce::Point<float> from, juce::Point<float> to,
                         const std::function<void()>& during = {})
        {
            press (c, from);
            for (int i = 1; i <= 12; ++i)
            {
                ASSERT_TRUE (GuiTest::windowMouseEvent (c, from + (to - from) * ((float) i / 12.0f),
                                                        juce::ModifierKeys::leftButtonModifier));
                GuiTest::pumpFor (10);
            }
            if (during)
                during();
            release (c, to);
            settle();
        }

        PatternController& patterns() { return editor->getPatternController(); }
        PatternSelector& selector() { return patterns().getSelector(); }
        PatternThumbnail& thumbnail (int slot) { return *selector().getThumbnail (slot); }
        SequencerBlock& sequencerBlock() { return editor->getSequencerController().getBlock(); }
        ToolbarButtons& toolbar() { return editor->getToolbar(); }
        int activeSlot() const { return (int) std::lround (parameterValue (ParameterIds::activePattern) * 31.0f); }

        // Renders until the sequencer is on the given step; false when it never comes.
        bool renderUntilStep (int step)
        {
            for (int block = 0; block < 2000; ++block)
            {
                if (processor->getCurrentStep() == step)
                    return true;
                renderConstant (1.0f, maxBlock, maxBlock);
            }
            return false;
        }

        // The mean level over one bar of a constant 1 input.
        float levelOfOneBar()
        {
            const auto output = renderConstant (1.0f, (int) (sampleRate * 2.0), maxBlock);
            double sum = 0.0;
            for (const auto v : output)
                sum += std::abs (v);
            return (float) (sum / (double) output.size());
        }

        int rowOf (const juce::String& id)
        {
            const auto& rows = editor->getPresetBrowser().getVisiblePresets();
            for (int row = 0; row < rows.size(); ++row)
                if (rows[row].id == id)
                    return row;
            return -1;
        }

        // A point of a row of the preset list, in the list's coordinates.
        juce::Point<float> rowPoint (int row, bool star)
        {
            auto& list = editor->getPresetBrowser().getPresetList();
            list.scrollToEnsureRowIsOnscreen (row);
            settle();
            const auto bounds = editor->getPresetBrowser().getRowBounds (row);
            return (star ? bounds.getTopRight().translated (-284 + 8, 16) : bounds.getTopLeft().translated (60, 16)).toFloat();
        }
    };
}

TEST_F (EditorDriveThroughTest, AUsersSession)
{
    ASSERT_NEAR (settledLevel(), 1.0f, 0.01f);

    // Click slot 3: it becomes the active pattern and is heard.
    clickOn (thumbnail (3));
    EXPECT_EQ (activeSlot(), 3);
    EXPECT_EQ (selector().getSelectedIndex(), 3);
    EXPECT_NEAR (settledLevel(), quarter, 0.01f);

    // Double-click it: the lane editor opens on it, in the selector's place.
    const auto centre = thumbnail (3).getLocalBounds().getCentre().toFloat();
    press (thumbnail (3), centre);
    release (thumbnail (3), centre);
    press (thumbnail (3), centre);
    release (thumbnail (3), centre);
    settle();
    ASSERT_TRUE (patterns().isEditorOpen());
    EXPECT_EQ (patterns().getEditedSlot(), 3);
    EXPECT_TRUE (patterns().getEditor().isVisible());
    EXPECT_FALSE (selector().isVisible());

    // Drag the volume lane down to 0 across every step: heard at once, not yet an undo step.
    auto& laneEditor = patterns().getEditor();
    const auto grid = laneEditor.getGridLayout();
    const auto y = grid.yOf (0.0f);
    dragAcross (laneEditor, { (float) grid.left + 0.5f * grid.cellWidth, y },
                { (float) grid.left + ((float) grid.count - 0.5f) * grid.cellWidth, y });
    EXPECT_TRUE (laneEditor.isEdited());
    EXPECT_TRUE (processor->hasPendingEdit (3));
    EXPECT_FLOAT_EQ (laneEditor.getPendingEdit().steps[8], 0.0f);
    EXPECT_NEAR (settledLevel(), 0.0f, 0.01f);
    EXPECT_NE (lastUndoName(), "Edit Pattern");

    // Save: one "Edit Pattern" step, the editor closes, the library holds the edit.
    clickAt (laneEditor, laneEditor.getHeaderLayout().bounds (PatternEditor::HeaderControl::save).getCentre().toFloat());
    EXPECT_FALSE (patterns().isEditorOpen());
    EXPECT_TRUE (selector().isVisible());
    EXPECT_EQ (lastUndoName(), "Edit Pattern");
    EXPECT_FLOAT_EQ (processor->getPatternLibrary().getPattern (3).steps[8], 0.0f);
    EXPECT_FALSE (processor->hasPendingEdit (3));
    EXPECT_NEAR (settledLevel(), 0.0f, 0.01f);

    // Switch the sequencer on: the step that plays finishes with slot 3, then
    // every step plays slot 0 at full level.
    clickOn (sequencerBlock().getSequencerButton());
    EXPECT_GT (parameterValue (ParameterIds::stepSequencerEnabled), 0.5f);
    EXPECT_TRUE (selector().isSequencerMode());
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f);
    ASSERT_TRUE (renderUntilStep ((processor->getCurrentStep() + 1) % 8));
    EXPECT_NEAR (settledLevel(), 1.0f, 0.01f);

    // Drag slot 3 onto the next step: the wire shows during the drag, and the
    // step plays slot 3 once the sequencer reaches it.
    const auto now = processor->getCurrentStep();
    const auto next = (now + 1) % 8;
    auto& targetStep = sequencerBlock().getStep (next);
    const auto to = selector().getLocalPoint (&targetStep, targetStep.getLocalBounds().getCentre().toFloat());
    bool wireShown = false;
    dragAcross (selector(), selector().getLocalPoint (&thumbnail (3), centre), to, [&]
    {
        tick();
        wireShown = editor->getDragWire().isActive() && editor->getDragWire().isVisible();
    });
    EXPECT_TRUE (wireShown);
    // JUCE ends the drag operation once its drag image has faded.
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return ! editor->getDragWire().isActive(); }))
        << "the wire goes when the drag ends";
    EXPECT_FALSE (editor->getDragWire().isVisible());
    EXPECT_FALSE (sequencerBlock().isDropTargetActive());
    EXPECT_EQ (editor->getSequencerController().getStepPatternIndex (next), 3);
    EXPECT_EQ (lastUndoName(), "Assign Pattern");
    EXPECT_EQ (processor->getCurrentStep(), now);
    EXPECT_NEAR (levelOfNextBlock(), 1.0f, 0.01f) << "the step that plays keeps slot 0";
    ASSERT_TRUE (renderUntilStep (next));
    renderConstant (1.0f, 4 * maxBlock, maxBlock);
    EXPECT_NEAR (levelOfNextBlock(), 0.0f, 0.01f) << "slot 3 heard on the next step";

    // Open the browser and load a factory preset with a click on its row; the
    // neutral set-up left the current preset edited, so the browser asks first.
    clickOn (toolbar().getBrowserButton());
    ASSERT_TRUE (editor->isBrowserOpen());
    auto& browser = editor->getPresetBrowser();
    auto& list = browser.getPresetList();
    const auto row = rowOf ("factory.basic.quarter_anchor");
    ASSERT_GE (row, 0);
    clickAt (list, rowPoint (row, false));
    ASSERT_TRUE (answerModal ("OK"));
    EXPECT_EQ (processor->getPresetManager().getCurrentPreset().id, "factory.basic.quarter_anchor");
    EXPECT_EQ (toolbar().presetLabel.getText(), browser.getCurrentPreset().name);
    const auto presetLevel = levelOfOneBar();
    EXPECT_GT (presetLevel, 0.05f);
    EXPECT_LT (presetLevel, 0.95f) << "the preset's gate is heard";

    // Star it.
    clickAt (list, rowPoint (rowOf ("factory.basic.quarter_anchor"), true));
    EXPECT_TRUE (processor->getPresetManager().isFavorite ("factory.basic.quarter_anchor"));

    // Back to the patterns; undo and redo a click on a slot, each heard.
    clickOn (toolbar().getBrowserButton());
    ASSERT_TRUE (selector().isVisible());
    GuiTest::pumpUntil ([this] { return ! processor->isUndoSuspended(); });
    // The loaded preset replaced the patterns: slot 3 is made silent again to tell it apart.
    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    setSlotPattern (3, flatPattern (0.0f));
    flushUndo();
    settle();
    const auto before = activeSlot();
    ASSERT_NE (before, 3);
    const auto beforeLevel = levelOfOneBar();
    ASSERT_GT (beforeLevel, 0.05f);
    clickOn (thumbnail (3));
    EXPECT_EQ (activeSlot(), 3);
    EXPECT_NEAR (settledLevel(), 0.0f, 0.01f);
    ASSERT_TRUE (toolbar().getUndoButton().isEnabled());

    clickOn (toolbar().getUndoButton());
    EXPECT_EQ (activeSlot(), before);
    EXPECT_EQ (selector().getSelectedIndex(), before);
    EXPECT_NEAR (levelOfOneBar(), beforeLevel, 0.02f);
    EXPECT_TRUE (toolbar().getRedoButton().isEnabled());

    clickOn (toolbar().getRedoButton());
    EXPECT_EQ (activeSlot(), 3);
    EXPECT_NEAR (settledLevel(), 0.0f, 0.01f);
    GuiTest::snapshotAndWrite (*editor, "editor-after-drive-through");
}
