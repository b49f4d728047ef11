#include "EditorFixture.h"

#include "Processor/TrellumAudioProcessor.h"
#include "UI/Pattern/LiveRandomPanel.h"
#include "UI/Pattern/SequencerShufflePanel.h"
#include "UI/Theme/FramePacer.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace
{
    using R = juce::Rectangle<int>;

    juce::DragAndDropTarget::SourceDetails noDrag() { return { {}, nullptr, {} }; }

    // A neutral processor at unity gain, so a level of 1 means the gate is open.
    class EditorTest : public EditorFixture
    {
    protected:
        void SetUp() override
        {
            EditorFixture::SetUp();
            makeNeutral();
            setParameter (ParameterIds::limiterEnabled, 0.0f);
            // An edit the browser tracks for sure, so its loads ask "Unsaved Changes" first.
            setParameter (ParameterIds::swing, 0.9f);
            settle();
        }

        PatternController& patterns() { return editor->getPatternController(); }
        PatternSelector& selector() { return patterns().getSelector(); }
        PatternEditor& laneEditor() { return patterns().getEditor(); }
        SequencerBlock& sequencerBlock() { return editor->getSequencerController().getBlock(); }
        ToolbarButtons& toolbar() { return editor->getToolbar(); }
        int activeSlot() const { return (int) std::lround (parameterValue (ParameterIds::activePattern) * 31.0f); }

        // Clicks a slot: the active pattern, one undoable step.
        void clickSlot (int slot)
        {
            auto* thumbnail = selector().getThumbnail (slot);
            GuiTest::click (*thumbnail, thumbnail->getLocalBounds().getCentre().toFloat());
            flushUndo();
            settle();
        }

        juce::String modalTitleShown()
        {
            if (! editor->getModal().isVisible())
                return {};
            for (auto* child : editor->getModal().getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isVisible())
                    return label->getText();
            return {};
        }

        bool modalShowsText (const juce::String& text)
        {
            if (! editor->getModal().isVisible())
                return false;
            for (auto* child : editor->getModal().getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText() == text)
                    return true;
            return false;
        }

        template <typename Content>
        Content* modalContent()
        {
            for (auto* child : editor->getModal().getChildren())
                if (auto* content = dynamic_cast<Content*> (child))
                    return content;
            return nullptr;
        }
    };
}

// ---- Layout

TEST_F (EditorTest, EveryPartAtItsRectangle)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getBounds().withZeroOrigin(), R (0, 0, 960, 540));
    EXPECT_FALSE (editor->isResizable()) << "the host may not resize the window";

    const std::pair<const char*, juce::Component*> parts[] = {
        { "header", &editor->getHeader() },           { "toolbar", &editor->getToolbar() },
        { "stereo display", &editor->getStereoDisplay() }, { "selector", &selector() },
        { "sequencer", &sequencerBlock() },           { "global", &editor->getGlobalBlock() },
        { "ducking", &editor->getSidechainBlock() },  { "bypass", &editor->getBypassBlock() },
        { "scrim", &editor->getBypassScrim() },       { "drag wire", &editor->getDragWire() },
        { "modal", &editor->getModal() },             { "debug overlay", &editor->getDebugOverlay() },
    };
    const R expected[] = { { 16, 16, 184, 36 },  { 16, 68, 184, 44 },  { 16, 128, 184, 248 }, { 216, 16, 728, 360 },
                           { 16, 392, 644, 132 }, { 676, 392, 152, 132 }, { 844, 392, 100, 132 }, { 916, 496, 28, 28 },
                           { 0, 0, 960, 540 },   { 0, 0, 960, 540 },   { 0, 0, 960, 540 },   { 0, 0, 960, 540 } };

    for (size_t i = 0; i < std::size (parts); ++i)
    {
        SCOPED_TRACE (parts[i].first);
        EXPECT_EQ (parts[i].second->getParentComponent(), editor.get());
        EXPECT_EQ (parts[i].second->getBounds(), expected[i]);
    }

    // Visible at rest: the blocks; hidden: the lane editor, browser, scrim, wire and modal.
    EXPECT_TRUE (selector().isVisible());
    EXPECT_FALSE (laneEditor().isVisible());
    EXPECT_FALSE (editor->getPresetBrowser().isVisible());
    EXPECT_FALSE (editor->getBypassScrim().isVisible());
    EXPECT_FALSE (editor->getDragWire().isVisible());
    EXPECT_FALSE (editor->getModal().isVisible());
    GuiTest::pumpFor (HoverInfoController::delayMs + 150);
    EXPECT_FALSE (editor->getHoverPanel().isVisible()) << "help shows only where the pointer rests";

    // The lane editor and the browser take the selector's place.
    openSlot (4);
    EXPECT_TRUE (laneEditor().isVisible());
    EXPECT_FALSE (selector().isVisible());
    EXPECT_EQ (laneEditor().getBounds(), R (216, 16, 728, 360));
    patterns().discardEdits();

    clickButton (toolbar().getBrowserButton());
    EXPECT_TRUE (editor->getPresetBrowser().isVisible());
    EXPECT_FALSE (selector().isVisible());
    EXPECT_EQ (editor->getPresetBrowser().getBounds(), R (216, 16, 728, 360));
    GuiTest::snapshotAndWrite (*editor, "editor-browser-open");
}

// The editor tells the window it is opaque, so the window paints nothing
// beneath it: every pixel of every view must be painted opaquely, or the
// window would show what it held before.
TEST_F (EditorTest, EveryViewPaintsEveryPixelOpaquely)
{
    ASSERT_TRUE (editor->isOpaque());
    const auto transparentPixels = [this]
    {
        // A snapshot of an opaque component is taken without alpha, so the
        // editor paints into a cleared image with it.
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        {
            juce::Graphics g (image);
            editor->paintEntireComponent (g, true);
        }
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        int count = 0;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
                count += pixels.getPixelColour (x, y).getAlpha() != 0xff ? 1 : 0;
        return count;
    };

    EXPECT_EQ (transparentPixels(), 0) << "at rest";
    openSlot (4);
    EXPECT_EQ (transparentPixels(), 0) << "the lane editor";
    patterns().discardEdits();
    clickButton (toolbar().getBrowserButton());
    EXPECT_EQ (transparentPixels(), 0) << "the browser";
    setParameter (ParameterIds::globalBypass, 1.0f);
    settle();
    editor->getHeader().onMenu();
    ASSERT_TRUE (editor->getModal().isVisible());
    EXPECT_EQ (transparentPixels(), 0) << "bypassed, with a dialog";
    editor->getModal().dismiss();
}

// ---- Prompts

namespace
{
    enum class Prompt { save, discard };
    enum class State { closed, openUnedited, openEdited, modalUp };
    enum class Answer { none, save, discard, cancel, escape, enter };

    struct PromptCase
    {
        const char* name;
        Prompt prompt;
        State state;
        Answer answer;
        bool runs;        // the continuation ran
        bool openAfter;   // the lane editor is still open
        bool stored;      // the edit became one "Edit Pattern" undo step
    };

    const PromptCase promptCases[] = {
        { "save: editor closed", Prompt::save, State::closed, Answer::none, true, false, false },
        { "save: open, unedited", Prompt::save, State::openUnedited, Answer::none, true, false, false },
        { "save: Save", Prompt::save, State::openEdited, Answer::save, true, false, true },
        { "save: Return saves", Prompt::save, State::openEdited, Answer::enter, true, false, true },
        { "save: Discard", Prompt::save, State::openEdited, Answer::discard, true, false, false },
        { "save: Cancel", Prompt::save, State::openEdited, Answer::cancel, false, true, false },
        { "save: Escape", Prompt::save, State::openEdited, Answer::escape, false, true, false },
        { "save: another dialog is up", Prompt::save, State::modalUp, Answer::none, false, true, false },
        { "discard: editor closed", Prompt::discard, State::closed, Answer::none, true, false, false },
        { "discard: open, unedited", Prompt::discard, State::openUnedited, Answer::none, true, false, false },
        { "discard: Discard", Prompt::discard, State::openEdited, Answer::discard, true, false, false },
        { "discard: Cancel", Prompt::discard, State::openEdited, Answer::cancel, false, true, false },
        { "discard: Escape", Prompt::discard, State::openEdited, Answer::escape, false, true, false },
        { "discard: Return cancels", Prompt::discard, State::openEdited, Answer::enter, false, true, false },
        { "discard: another dialog is up", Prompt::discard, State::modalUp, Answer::none, false, true, false },
    };
}

TEST_F (EditorTest, PromptsByStateAndAnswer)
{
    const auto original = processor->getPatternLibrary().getPattern (2);

    for (const auto& c : promptCases)
    {
        SCOPED_TRACE (c.name);
        processor->clearUndoHistory();

        if (c.state != State::closed)
            openSlot (2);
        if (c.state == State::openEdited || c.state == State::modalUp)
            drawVolumeLane (0.0f);
        if (c.state == State::modalUp)
        {
            editor->getHeader().onMenu();
            ASSERT_TRUE (editor->getModal().isVisible());
        }

        int runs = 0;
        const std::function<void()> continuation = [&runs] { ++runs; };
        if (c.prompt == Prompt::save)
            editor->confirmSavePatternEdits (continuation);
        else
            editor->confirmDiscardPatternEdits (continuation);

        const auto asked = c.state == State::openEdited;
        EXPECT_EQ (modalTitleShown() == EditorComponent::patternEditsTitle && asked, asked);
        if (asked)
        {
            EXPECT_TRUE (modalShowsText (c.prompt == Prompt::save ? EditorComponent::saveMessage
                                                                  : EditorComponent::discardMessage));
            // Save offers Cancel, Discard and Save; discard only Cancel and Discard.
            EXPECT_EQ (modalButton ("Save") != nullptr, c.prompt == Prompt::save);
            EXPECT_NE (modalButton ("Cancel"), nullptr);
            EXPECT_NE (modalButton ("Discard"), nullptr);
        }

        switch (c.answer)
        {
            case Answer::none: break;
            case Answer::save: EXPECT_TRUE (answerModal ("Save")); break;
            case Answer::discard: EXPECT_TRUE (answerModal ("Discard")); break;
            case Answer::cancel: EXPECT_TRUE (answerModal ("Cancel")); break;
            case Answer::escape: GuiTest::pressKey (editor->getModal(), juce::KeyPress (juce::KeyPress::escapeKey)); break;
            case Answer::enter: GuiTest::pressKey (editor->getModal(), juce::KeyPress (juce::KeyPress::returnKey)); break;
        }
        settle();

        EXPECT_EQ (runs, c.runs ? 1 : 0);
        EXPECT_EQ (patterns().isEditorOpen(), c.openAfter);
        EXPECT_EQ (lastUndoName() == "Edit Pattern", c.stored);
        const auto stored = processor->getPatternLibrary().getPattern (2);
        EXPECT_EQ (! stored.isEquivalentTo (original), c.stored);

        // Back to the start for the next case.
        while (editor->getModal().isVisible())
            editor->getModal().dismiss();
        if (patterns().isEditorOpen())
            patterns().discardEdits();
        if (c.stored)
        {
            processor->undo();
            ASSERT_TRUE (processor->getPatternLibrary().getPattern (2).isEquivalentTo (original));
        }
        settle();
    }
}

TEST_F (EditorTest, EmptyContinuationShowsNothing)
{
    openSlot (2);
    drawVolumeLane (0.0f);
    editor->confirmSavePatternEdits (nullptr);
    editor->confirmDiscardPatternEdits (nullptr);
    EXPECT_FALSE (editor->getModal().isVisible());
    EXPECT_TRUE (patterns().isEditorOpen());
}

TEST_F (EditorTest, SaveAfterAHostLoadTellsTheEditWasNotSavedAndStops)
{
    // The project the host will restore: slot 2 as it is now.
    const auto project = stateBlob();
    const auto projectPattern = processor->getPatternLibrary().getPattern (2);

    openSlot (2);
    drawVolumeLane (0.0f);
    int runs = 0;
    editor->confirmSavePatternEdits ([&runs] { ++runs; });
    ASSERT_EQ (modalTitleShown(), EditorComponent::patternEditsTitle);

    // The host restores its project while the question is up.
    processor->setStateInformation (project.getData(), (int) project.getSize());
    settle();
    tick();
    EXPECT_TRUE (patterns().isEditorOpen()) << "the load waits until the dialog has closed";

    ASSERT_TRUE (answerModal ("Save"));
    EXPECT_EQ (runs, 0) << "nothing proceeds as if the edit had been saved";
    EXPECT_FALSE (patterns().isEditorOpen());
    EXPECT_EQ (modalTitleShown(), EditorComponent::editNotSavedTitle);
    EXPECT_TRUE (modalShowsText (EditorComponent::editNotSavedMessage));
    EXPECT_NE (lastUndoName(), "Edit Pattern");
    EXPECT_TRUE (processor->getPatternLibrary().getPattern (2).isEquivalentTo (projectPattern));

    ASSERT_TRUE (answerModal ("OK"));
    EXPECT_FALSE (editor->getModal().isVisible());

    // Discard after a host load still goes on: nothing was promised to be kept.
    openSlot (2);
    drawVolumeLane (0.0f);
    editor->confirmSavePatternEdits ([&runs] { ++runs; });
    processor->setStateInformation (project.getData(), (int) project.getSize());
    ASSERT_TRUE (answerModal ("Discard"));
    EXPECT_EQ (runs, 1);
}

TEST_F (EditorTest, ToolbarButtonsGoThroughTheirPrompts)
{
    // Next preset with an open edit asks to save first.
    const auto before = processor->getPresetManager().getCurrentPreset().id;
    openSlot (1);
    drawVolumeLane (0.0f);
    clickButton (toolbar().getNextButton());
    ASSERT_EQ (modalTitleShown(), EditorComponent::patternEditsTitle);
    EXPECT_NE (modalButton ("Save"), nullptr);
    ASSERT_TRUE (answerModal ("Cancel"));
    EXPECT_EQ (processor->getPresetManager().getCurrentPreset().id, before) << "Cancel loads nothing";

    // Discard goes on to the browser's load, which asks about the preset's own
    // unsaved changes (the neutral set-up edited it).
    clickButton (toolbar().getNextButton());
    ASSERT_TRUE (answerModal ("Discard"));
    EXPECT_FALSE (patterns().isEditorOpen());
    ASSERT_EQ (modalTitleShown(), "Unsaved Changes");
    ASSERT_TRUE (answerModal ("OK"));
    EXPECT_NE (processor->getPresetManager().getCurrentPreset().id, before) << "the next preset loaded";
    makeNeutral();
    settle();

    // Undo with an open edit asks to discard it; Discard drops the edit and undoes.
    clickSlot (6);
    ASSERT_TRUE (toolbar().getUndoButton().isEnabled());
    openSlot (1);
    drawVolumeLane (0.0f);
    clickButton (toolbar().getUndoButton());
    EXPECT_EQ (modalTitleShown(), EditorComponent::patternEditsTitle);
    EXPECT_EQ (modalButton ("Save"), nullptr);
    ASSERT_TRUE (answerModal ("Discard"));
    EXPECT_FALSE (patterns().isEditorOpen());
    EXPECT_FALSE (processor->hasPendingEdit (1));
    EXPECT_TRUE (processor->canRedo()) << "the undo step ran";

    // The Browser button toggles: the second press closes without a prompt.
    clickButton (toolbar().getBrowserButton());
    EXPECT_TRUE (editor->isBrowserOpen());
    clickButton (toolbar().getBrowserButton());
    EXPECT_FALSE (editor->isBrowserOpen());
    EXPECT_FALSE (editor->getModal().isVisible());
    EXPECT_TRUE (selector().isVisible());
}

// ---- Undo, redo, Init and the preset line

TEST_F (EditorTest, UndoAndRedoButtonsFollowTheHistory)
{
    processor->clearUndoHistory();
    editor->handleAsyncUpdate();
    EXPECT_FALSE (toolbar().getUndoButton().isEnabled());
    EXPECT_FALSE (toolbar().getRedoButton().isEnabled());

    // A click on a slot is one undoable step.
    clickSlot (5);
    EXPECT_EQ (activeSlot(), 5);
    EXPECT_TRUE (toolbar().getUndoButton().isEnabled());
    EXPECT_FALSE (toolbar().getRedoButton().isEnabled());

    clickButton (toolbar().getUndoButton());
    settle();
    EXPECT_EQ (activeSlot(), 0);
    EXPECT_EQ (selector().getSelectedIndex(), 0) << "the highlight follows the undo";
    EXPECT_FALSE (toolbar().getUndoButton().isEnabled());
    EXPECT_TRUE (toolbar().getRedoButton().isEnabled());

    clickButton (toolbar().getRedoButton());
    settle();
    EXPECT_EQ (activeSlot(), 5);
    EXPECT_EQ (selector().getSelectedIndex(), 5);
    EXPECT_TRUE (toolbar().getUndoButton().isEnabled());
    EXPECT_FALSE (toolbar().getRedoButton().isEnabled());
}

TEST_F (EditorTest, InitDisablesUndoAndRedoBeforeTheLoad)
{
    clickSlot (3);
    ASSERT_TRUE (toolbar().getUndoButton().isEnabled());

    clickButton (toolbar().getInitButton());
    // The buttons went off at the click itself, while the load still asks about
    // the preset's unsaved changes.
    EXPECT_FALSE (toolbar().getUndoButton().isEnabled());
    EXPECT_FALSE (toolbar().getRedoButton().isEnabled());
    ASSERT_EQ (modalTitleShown(), "Unsaved Changes");
    ASSERT_TRUE (answerModal ("OK"));
    EXPECT_EQ (processor->getPresetManager().getCurrentPreset().id, "factory.default");
    EXPECT_EQ (toolbar().presetLabel.getText(), "Default");
}

TEST_F (EditorTest, PresetLineTexts)
{
    // A factory preset as loaded: its name, "Factory" in the tooltip. (The
    // browser asks first when the neutral set-up left the preset edited.)
    editor->getPresetBrowser().loadDefaultPreset();
    if (modalButton ("OK") != nullptr)
    {
        ASSERT_TRUE (answerModal ("OK"));
    }
    EXPECT_EQ (toolbar().presetLabel.getText(), "Default");
    EXPECT_EQ (toolbar().presetLabel.getTooltip(), "Factory | Default");

    // Settings a preset does not carry leave it as loaded.
    for (const auto* id : { ParameterIds::globalBypass, ParameterIds::sidechainEnabled, ParameterIds::sidechainRate,
                            ParameterIds::sidechainAmount, ParameterIds::limiterEnabled, ParameterIds::sequencerLiveEnabled })
    {
        const auto before = processor->getParameterState().getParameter (id)->getValue();
        setParameter (id, before > 0.5f ? 0.0f : 1.0f);
        settle();
        setParameter (id, before);
        settle();
        EXPECT_EQ (toolbar().presetLabel.getText(), "Default") << id;
    }

    // Any preset parameter's change marks it edited, at one of the editor's next ticks.
    setParameter (ParameterIds::swing, 0.8f);
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return toolbar().presetLabel.getText() == "Default (edited)"; }))
        << toolbar().presetLabel.getText();

    // A user preset, reached with the previous-preset button from the first
    // preset (the list wraps round to the user presets at its end).
    ASSERT_TRUE (processor->getPresetManager().saveUserPreset ("Mine", processor->createStateTree()));
    editor->getPresetBrowser().reloadPresetList();
    clickButton (toolbar().getPreviousButton());
    ASSERT_TRUE (answerModal ("OK")) << "the edited Default asks first";
    EXPECT_EQ (processor->getPresetManager().getCurrentPreset().name, "Mine");
    EXPECT_EQ (toolbar().presetLabel.getText(), "Mine");
    EXPECT_EQ (toolbar().presetLabel.getTooltip(), "User | Mine");

    setParameter (ParameterIds::swing, 0.3f);
    EXPECT_TRUE (GuiTest::pumpUntil ([this] { return toolbar().presetLabel.getText() == "Mine (edited)"; }))
        << toolbar().presetLabel.getText();
    EXPECT_EQ (toolbar().presetLabel.getTooltip(), "User | Mine (edited)");
}

TEST_F (EditorTest, ATimerTickBeforeTheAsyncUpdateStillShowsTheEditedMark)
{
    editor->getPresetBrowser().loadDefaultPreset();
    if (modalButton ("OK") != nullptr)
    {
        ASSERT_TRUE (answerModal ("OK"));
    }
    settle();
    ASSERT_EQ (toolbar().presetLabel.getText(), "Default");

    // The timer takes the pending change first; the async update then finds nothing to do.
    setParameter (ParameterIds::swing, 0.8f);
    tick();
    EXPECT_EQ (toolbar().presetLabel.getText(), "Default (edited)");
    settle();
    EXPECT_EQ (toolbar().presetLabel.getText(), "Default (edited)");
}

// ---- Sequencer mode, bypass scrim, dialogs

TEST_F (EditorTest, SelectorFollowsTheSequencer)
{
    setParameter (ParameterIds::stepPattern[0], 7.0f / 31.0f);
    setParameter (ParameterIds::stepPattern[1], 9.0f / 31.0f);
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    settle();
    EXPECT_TRUE (selector().isSequencerMode());
    EXPECT_TRUE (selector().areAnchorsVisible());
    EXPECT_TRUE (selector().getThumbnail (7)->isUsedByStep());
    EXPECT_TRUE (selector().getThumbnail (9)->isUsedByStep());
    EXPECT_FALSE (selector().getThumbnail (8)->isUsedByStep());
    EXPECT_EQ (selector().getSelectedIndex(), 7) << "the selected step's pattern is highlighted";
    EXPECT_EQ (selector().getThumbnail (7)->getStepBadge(), 1);

    setParameter (ParameterIds::stepSequencerEnabled, 0.0f);
    setParameter (ParameterIds::activePattern, 12.0f / 31.0f);
    settle();
    EXPECT_FALSE (selector().isSequencerMode());
    EXPECT_FALSE (selector().areStepDropsEnabled());
    EXPECT_FALSE (selector().getThumbnail (7)->isUsedByStep());
    EXPECT_EQ (selector().getSelectedIndex(), 12);
    EXPECT_EQ (selector().getThumbnail (7)->getStepBadge(), -1);
}

TEST_F (EditorTest, BypassScrimCoversEverythingButTheBypassButtonAndDialogs)
{
    setParameter (ParameterIds::globalBypass, 1.0f);
    settle();
    auto& scrim = editor->getBypassScrim();
    ASSERT_TRUE (scrim.isVisible());
    EXPECT_EQ (editor->getComponentAt (centreOf (selector()).toInt()), &scrim);
    EXPECT_EQ (editor->getComponentAt (centreOf (sequencerBlock()).toInt()), &scrim);
    EXPECT_EQ (editor->getComponentAt (centreOf (toolbar()).toInt()), &scrim);
    auto* onBypass = editor->getComponentAt (centreOf (editor->getBypassBlock()).toInt());
    EXPECT_TRUE (onBypass == &editor->getBypassBlock() || editor->getBypassBlock().isParentOf (onBypass));

    // A dialog opened while bypassed stays above the scrim.
    editor->getHeader().onMenu();
    ASSERT_TRUE (editor->getModal().isVisible());
    EXPECT_GT (editor->getIndexOfChildComponent (&editor->getModal()), editor->getIndexOfChildComponent (&scrim));
    GuiTest::snapshotAndWrite (*editor, "editor-bypassed-with-dialog");
    editor->getModal().dismiss();

    setParameter (ParameterIds::globalBypass, 0.0f);
    settle();
    EXPECT_FALSE (scrim.isVisible());
}

TEST_F (EditorTest, SequencerLiveRandomizerSetsTheShuffleInterval)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    settle();
    auto& live = sequencerBlock().getLiveButton();
    GuiTest::click (live, live.getLocalBounds().getCentre().toFloat());
    ASSERT_EQ (modalTitleShown(), "Sequencer Live Randomizer");
    auto* panel = modalContent<SequencerShufflePanel>();
    ASSERT_NE (panel, nullptr);

    // Another opener does nothing while the dialog is up.
    editor->showPatternLiveRandomizer();
    editor->showSequencerLiveRandomizer();
    EXPECT_EQ (modalContent<SequencerShufflePanel>(), panel);

    GuiTest::click (*panel, panel->getSegmentBounds (3).getCentre().toFloat());
    EXPECT_EQ (processor->getShuffleBars(), 8);
    ASSERT_TRUE (answerModal ("Done"));
    EXPECT_FALSE (editor->getModal().isVisible());
}

TEST_F (EditorTest, PatternLiveRandomizerEditsThePendingEdit)
{
    openSlot (5);
    ASSERT_TRUE (patterns().isEditorOpen());
    patterns().onOpenLiveRandomizer();
    ASSERT_EQ (modalTitleShown(), "Pattern Live Randomizer");
    auto* panel = modalContent<LiveRandomPanel>();
    ASSERT_NE (panel, nullptr);
    EXPECT_FALSE (panel->isReadOnly());

    // Switching VOL's live random on reaches the pending edit and the processor at once.
    GuiTest::click (*panel, panel->getPowerSquare (0).getCentre().toFloat());
    EXPECT_TRUE (laneEditor().getPendingEdit().liveRandom.enabled[0]);
    EXPECT_TRUE (laneEditor().isEdited());
    EXPECT_TRUE (processor->hasPendingEdit (5));
    EXPECT_TRUE (processor->getPendingEdit (5).liveRandom.enabled[0]);
    ASSERT_TRUE (answerModal ("Done"));
    EXPECT_TRUE (patterns().isEditorOpen());
    patterns().discardEdits();

    // A locked pattern's settings are shown read-only and changes are dropped.
    processor->setPatternLocked (6, true);
    patterns().openEditor (6);
    patterns().onOpenLiveRandomizer();
    panel = modalContent<LiveRandomPanel>();
    ASSERT_NE (panel, nullptr);
    EXPECT_TRUE (panel->isReadOnly());
    editor->applyPatternLiveRandom ([] { LiveRandomConfig c; c.enabled[1] = true; return c; }());
    EXPECT_FALSE (laneEditor().getPendingEdit().liveRandom.enabled[1]);
    editor->getModal().dismiss();
}

TEST_F (EditorTest, HoverHelpIsSilentWhileADialogShows)
{
    EXPECT_FALSE (editor->getHoverController().isSuppressed());
    editor->getHeader().onMenu();
    EXPECT_TRUE (editor->getHoverController().isSuppressed());
    // The update badge does nothing while a dialog is up.
    editor->getHeader().onUpdateBadge();
    EXPECT_EQ (modalTitleShown(), "Trellum");
    editor->getModal().dismiss();
    EXPECT_FALSE (editor->getHoverController().isSuppressed());
}

// ---- Drag wire

TEST_F (EditorTest, DragWireFollowsTargetsOfTheOtherSideOnly)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    settle();
    auto& wire = editor->getDragWire();

    const auto start = editor->localPointToGlobal (juce::Point<float> (300.0f, 40.0f));
    editor->beginDragWire (start, EditorComponent::selectorWire);
    EXPECT_TRUE (wire.isActive());
    EXPECT_TRUE (wire.isVisible());
    EXPECT_EQ (wire.getPointer(), juce::Point<float> (300.0f, 40.0f));
    EXPECT_TRUE (sequencerBlock().isDropTargetActive());
    EXPECT_FALSE (selector().isDropTargetActive());

    // The selector's own reports are ignored while a thumbnail is dragged.
    selector().onWireTargetChanged (editor->localPointToGlobal (juce::Point<float> (500.0f, 100.0f)));
    EXPECT_FALSE (wire.hasTargetPoint());

    const auto anchor = editor->localPointToGlobal (juce::Point<float> (141.0f, 444.0f));
    sequencerBlock().onWireTargetChanged (anchor);
    EXPECT_TRUE (wire.hasTargetPoint());
    EXPECT_EQ (wire.getGoalPoint(), juce::Point<float> (141.0f, 444.0f));

    // Leaving the step leaves the end where it is.
    sequencerBlock().onWireTargetChanged (std::nullopt);
    EXPECT_FALSE (wire.hasTargetPoint());
    EXPECT_TRUE (wire.isSnapped());

    editor->dragOperationEnded (noDrag());
    EXPECT_FALSE (wire.isActive());
    EXPECT_FALSE (wire.isVisible());
    EXPECT_FALSE (sequencerBlock().isDropTargetActive());
    EXPECT_EQ (editor->getDragWireSource(), EditorComponent::noWire);
}

TEST_F (EditorTest, DragWirePointerIsConvertedOnceAtAnyScale)
{
    // The window at 1.5 times: JUCE's screen positions are in logical pixels already.
    closeEditor();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.5f);
    editor = openEditor();
    ASSERT_NE (editor, nullptr);

    const juce::Point<float> inEditor (400.0f, 200.0f);
    ASSERT_TRUE (GuiTest::windowMouseEvent (*editor, inEditor));
    editor->beginDragWire (editor->localPointToGlobal (juce::Point<float> (300.0f, 40.0f)), EditorComponent::selectorWire);
    EXPECT_EQ (editor->getDragWire().getPointer(), juce::Point<float> (300.0f, 40.0f));

    editor->updateDragWirePointer();
    const auto pointer = editor->getDragWire().getPointer();
    EXPECT_NEAR (pointer.x, inEditor.x, 1.0f);
    EXPECT_NEAR (pointer.y, inEditor.y, 1.0f);

    editor->dragOperationEnded (noDrag());
    closeEditor();
    juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
}

// ---- Polling

TEST_F (EditorTest, TimerRateFollowsActiveAndPlaying)
{
    tick();
    EXPECT_EQ (editor->getTimerHz(), 10) << "stopped, with nothing on the display";
    EXPECT_TRUE (editor->isActiveEditor()) << "the only editor is active even without focus";

    // A second processor's editor, opened later, becomes the one used last.
    openSecondEditor();
    auto& second = secondEditor;
    juce::Component::unfocusAllComponents();
    EXPECT_EQ (EditorComponent::getInstanceCount(), 2);
    EXPECT_EQ (EditorComponent::getMostRecentlyActive(), second.get());

    struct Case { bool playing; int firstHz, secondHz; };
    for (const auto c : { Case { false, 1, 10 }, Case { true, 10, 10 }, Case { false, 1, 10 } })
    {
        renderBlocks (1, c.playing);
        tick();
        second->timerCallback();
        SCOPED_TRACE (c.playing ? "playing" : "stopped");
        EXPECT_FALSE (editor->isActiveEditor());
        EXPECT_EQ (editor->getTimerHz(), c.firstHz);
        EXPECT_EQ (second->getTimerHz(), c.secondHz);
        if (c.playing)
            GuiTest::pumpFor (120); // the transport counts as stopped 100 ms after the last block
    }

    // A press on the first editor's own surface makes it the active one at once.
    editor->mouseDown (GuiTest::mouseEvent (*editor, { 5.0f, 5.0f }));
    EXPECT_EQ (editor->getTimerHz(), 30);
    second->timerCallback();
    EXPECT_EQ (second->getTimerHz(), 1);
    tick();
    EXPECT_EQ (editor->getTimerHz(), 10) << "active, stopped and quiet";

    // Keyboard focus inside an editor makes it active too.
    sequencerBlock().setWantsKeyboardFocus (true);
    sequencerBlock().grabKeyboardFocus();
    if (sequencerBlock().hasKeyboardFocus (false))
    {
        EXPECT_TRUE (editor->isActiveEditor());
    }

    closeSecondEditor();
    EXPECT_EQ (EditorComponent::getInstanceCount(), 1);
    renderBlocks (1, true);
    tick();
    EXPECT_EQ (editor->getTimerHz(), 30) << "the only editor left is active again";
}

// Stopped with nothing moving, the editor polls at 10 Hz on a timer and its
// window rests. Audio through the stopped transport (a monitored input) or
// the transport starting brings back 30 Hz frames on the blanks at the next
// poll; the display's trace going stale lets the window rest again.
TEST_F (EditorTest, AQuietStoppedEditorPollsSlowlyOffTheBlanks)
{
    const auto feed = [this] (float level)
    {
        playHead.playing = false;
        juce::AudioBuffer<float> buffer (2, maxBlock);
        for (int block = 0; block < 16; ++block)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), level, maxBlock);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -level, maxBlock);
            processOneBlock (buffer);
        }
    };
    const auto expectPolling = [this] (int hz, bool onBlanks, const char* when)
    {
        SCOPED_TRACE (when);
        EXPECT_EQ (editor->getTimerHz(), hz);
        EXPECT_EQ (editor->isPollingOnBlanks(), onBlanks);
    };

    tick();
    expectPolling (10, false, "stopped, silent");

    feed (0.5f);
    juce::Thread::sleep (40);
    tick();
    ASSERT_FALSE (editor->getStereoDisplay().getCurrentPath().isEmpty());
    expectPolling (30, true, "stopped, audio coming through");

    GuiTest::pumpFor ((int) FrequencyVisualizer::staleAfterMs + 50);
    tick();
    expectPolling (10, false, "the audio stopped");

    renderBlocks (1, true);
    tick();
    expectPolling (30, true, "playing");
}

// The editor's poll rides on its window's blanks. Load can only make frames
// and blanks late, so the checks are that frames come, never ahead of the
// rate's schedule, on the next blank once due, and not at all without a
// window or after stop.
TEST (FramePacer, FramesFollowTheWindowsBlanksAtNoMoreThanTheRate)
{
    GuiTest::ScopedDesktopGui gui;
    juce::Component window;
    window.setSize (40, 30);
    std::vector<double> frames;
    FramePacer pacer ([&] { frames.push_back (juce::Time::getMillisecondCounterHiRes()); });
    pacer.start (window, 30);
    GuiTest::pumpFor (100);
    EXPECT_TRUE (frames.empty()) << "a component without a window has no blanks";

    ASSERT_TRUE (GuiTest::showOnDesktop (window));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return frames.size() >= 6; }));
    // The schedule runs from the pacer's reading of the clock, taken a moment
    // before the first callback reads it here: under load that moment makes
    // the later frames look early by as much.
    constexpr double callbackSkewMs = 1.0;
    for (size_t i = 1; i < frames.size(); ++i)
        EXPECT_GE (frames[i] - frames[0], (double) i * 1000.0 / 30 - FramePacer::marginMs - callbackSkewMs)
            << "frame " << i << " is ahead of the rate";

    // Slow rates come from a timer, at their rate.
    pacer.setRateHz (10);
    EXPECT_FALSE (pacer.isOnBlanks());
    auto count = frames.size();
    GuiTest::pumpFor (550);
    EXPECT_GE (frames.size() - count, 2u);
    EXPECT_LE (frames.size() - count, 6u);

    // A rate of 1 Hz holds the next frame back for its period.
    pacer.setRateHz (1);
    count = frames.size();
    GuiTest::pumpFor (300);
    if (frames.size() > count)
    {
        EXPECT_GE (frames[count] - frames[count - 1], 1000.0 - FramePacer::marginMs - callbackSkewMs);
    }

    // A faster rate takes effect on the next blank, not after the slow period.
    int blanks = 0;
    juce::VBlankAttachment blankCounter (&window, [&] { ++blanks; });
    count = frames.size();
    pacer.setRateHz (30);
    EXPECT_TRUE (pacer.isOnBlanks());
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return frames.size() > count; }));
    EXPECT_LE (blanks, 2);

    pacer.stop();
    count = frames.size();
    blanks = 0;
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return blanks >= 10; }));
    EXPECT_EQ (frames.size(), count);
}

namespace
{
    // The voluntary context switches of JUCE's timer thread, which sleeps
    // whenever no timer is due; 0 while there is no such thread.
    long timerThreadWakes()
    {
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        {
            const auto task = entry.getFile();
            if (task.getChildFile ("comm").loadFileAsString().trim() != "JUCE Timer")
                continue;
            for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.startsWith ("voluntary_ctxt_switches:"))
                    return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }
        return 0;
    }

    // The period of each timerfd the process holds, in milliseconds, as the
    // kernel reports it: a window's blanks come from one.
    std::vector<long> timerfdPeriodsMs()
    {
        std::vector<long> periods;
        for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/fd"), false, "*", juce::File::findFilesAndDirectories))
        {
            char target[64] {};
            if (::readlink (entry.getFile().getFullPathName().toRawUTF8(), target, sizeof (target) - 1) <= 0
                || juce::String (target) != "anon_inode:[timerfd]")
                continue;
            const auto info = juce::File ("/proc/self/fdinfo").getChildFile (entry.getFile().getFileName()).loadFileAsString();
            for (const auto& line : juce::StringArray::fromLines (info))
                if (line.startsWith ("it_interval:"))
                {
                    const auto pair = line.fromFirstOccurrenceOf ("(", false, false).upToFirstOccurrenceOf (")", false, false);
                    periods.push_back ((long) (pair.upToFirstOccurrenceOf (",", false, false).trim().getLargeIntValue() * 1000
                                               + pair.fromFirstOccurrenceOf (",", false, false).trim().getLargeIntValue() / 1000000));
                }
        }
        return periods;
    }

    bool holds (const std::vector<long>& periods, long periodMs)
    {
        return std::find (periods.begin(), periods.end(), periodMs) != periods.end();
    }

    struct PaintCounter : juce::Component
    {
        PaintCounter() { setOpaque (true); }
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colours::black);
            ++paints;
        }
        int paints = 0;
    };
}

// Blanks no one follows, with nothing to paint, would wake the message thread
// 60 times a second for nothing: such a window rests at 5 blanks a second. A
// repaint still paints, and a listener brings back the full rate.
TEST (WindowBlanks, AWindowWithNothingToPaintRests)
{
    GuiTest::ScopedDesktopGui gui;
    PaintCounter window;
    window.setSize (40, 30);
    ASSERT_TRUE (GuiTest::showOnDesktop (window));
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return window.paints > 0; }));
    GuiTest::pumpFor (300);
    EXPECT_TRUE (holds (timerfdPeriodsMs(), 200));
    EXPECT_FALSE (holds (timerfdPeriodsMs(), 16));

    const auto paints = window.paints;
    window.repaint();
    EXPECT_TRUE (GuiTest::pumpUntil ([&] { return window.paints > paints; }));

    int blanks = 0;
    juce::VBlankAttachment blankCounter (&window, [&] { ++blanks; });
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return blanks > 0; }));
    EXPECT_TRUE (holds (timerfdPeriodsMs(), 16));
    blanks = 0;
    GuiTest::pumpFor (500);
    EXPECT_GE (blanks, 10);
}

// A window's blanks drive all of its painting. They are capped at 60 Hz, a
// period of 16 ms; Xvfb gives no refresh rate, so without the cap they would
// come 100 times a second here. They wake the message thread alone: JUCE's
// timer thread took two or three switches for each (asleep until due, then
// waiting for the message thread to take its message), 60 blanks about 170.
TEST (WindowBlanks, ComeAtMostEverySixteenMillisecondsWakingNoOtherThread)
{
    GuiTest::ScopedDesktopGui gui;
    juce::Component window;
    window.setSize (40, 30);
    ASSERT_TRUE (GuiTest::showOnDesktop (window));
    int blanks = 0;
    juce::VBlankAttachment blankCounter (&window, [&] { ++blanks; });
    ASSERT_TRUE (GuiTest::pumpUntil ([&] { return blanks > 0; }));

    // Load can only make blanks fewer.
    blanks = 0;
    const auto wakesBefore = timerThreadWakes();
    const auto start = juce::Time::getMillisecondCounterHiRes();
    GuiTest::pumpFor (1000);
    const auto elapsedMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_GE (blanks, 30);
    EXPECT_LE (blanks, (int) (elapsedMs / 16.0) + 2) << "over " << elapsedMs << " ms";
    EXPECT_LE (timerThreadWakes() - wakesBefore, 20);
}

// A window paints on its blanks, and not while its last paint is still on its
// way to the X server. A paint left unsent until the next blank held back the
// one after it: a repaint on every blank painted on every other.
TEST (WindowBlanks, ARepaintOnEveryBlankPaintsOnEveryBlank)
{
    GuiTest::ScopedDesktopGui gui;
    PaintCounter window;
    window.setSize (120, 80);
    ASSERT_TRUE (GuiTest::showOnDesktop (window));
    int blanks = 0;
    juce::VBlankAttachment repaintEachBlank (&window, [&]
                                             {
                                                 ++blanks;
                                                 window.repaint();
                                             });
    GuiTest::pumpFor (200);

    blanks = 0;
    const auto paints = window.paints;
    GuiTest::pumpFor (1000);
    EXPECT_GE (window.paints - paints, blanks * 4 / 5) << "over " << blanks << " blanks";
}

// A 30 Hz poll on 100 Hz blanks comes 30 or 40 ms after the last one. Judged
// against a strict 33 ms, the 30 ms polls skipped the display, which then
// moved at about 17 frames a second.
TEST_F (EditorTest, APollThirtyMillisecondsAfterTheLastRefreshesTheStereoDisplay)
{
    const auto path = [this]() -> const juce::Path& { return editor->getStereoDisplay().getCurrentPath(); };
    const auto feed = [this] (float left, float right)
    {
        juce::AudioBuffer<float> buffer (2, maxBlock);
        for (int block = 0; block < 16; ++block)
        {
            buffer.clear();
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, maxBlock);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, maxBlock);
            processOneBlock (buffer);
        }
    };

    feed (0.5f, 0.1f);
    juce::Thread::sleep (40);
    tick();
    const auto first = path().getBounds();
    ASSERT_FALSE (path().isEmpty());

    feed (0.1f, 0.5f);
    juce::Thread::sleep (30);
    tick();
    EXPECT_NE (path().getBounds(), first);
}

TEST_F (EditorTest, InactiveEditorFollowsOnlyTheDisplayAndThePlayingStep)
{
    setParameter (ParameterIds::stepSequencerEnabled, 1.0f);
    settle();
    openSecondEditor();
    juce::Component::unfocusAllComponents();
    ASSERT_FALSE (editor->isActiveEditor());

    // Two bars in: the current step is not 0.
    renderBlocks (200, true);
    const auto step = processor->getCurrentStep();
    tick();
    EXPECT_EQ (editor->getSequencerController().getPlayingStep(), step) << "the playing step is followed";
    EXPECT_TRUE (sequencerBlock().getStep (step).isPlaying());
    EXPECT_EQ (editor->getHighlightedThumbnail(), -1) << "no thumbnail playhead in an inactive editor";

    // Playback stops: the mark goes.
    GuiTest::pumpFor (120);
    tick();
    EXPECT_EQ (editor->getSequencerController().getPlayingStep(), -1);
    EXPECT_FALSE (sequencerBlock().getStep (step).isPlaying());

    // The same transport in the active editor moves the thumbnail playheads.
    closeSecondEditor();
    renderBlocks (4, true);
    tick();
    EXPECT_EQ (editor->getHighlightedThumbnail(),
               editor->getSequencerController().getStepPatternIndex (processor->getCurrentStep()));
    GuiTest::pumpFor (120);
    tick();
    EXPECT_EQ (editor->getHighlightedThumbnail(), -1) << "cleared once playback stopped";
}

TEST_F (EditorTest, FirstTickRefreshesTheDisplaysAndLoadsWaitForDialogs)
{
    // A new editor starts with a parameter change pending, so its first tick
    // refreshes the displays even with the transport stopped. A value set
    // behind the editor's back (no notification) shows which ticks refresh.
    auto* active = processor->getParameterState().getParameter (ParameterIds::activePattern);
    closeEditor();
    editor.reset (new EditorComponent (*processor));
    EXPECT_TRUE (editor->isParameterChangePending());
    editor->addToDesktop (0);
    editor->setVisible (true);
    active->setValue (9.0f / 31.0f);
    tick();
    EXPECT_FALSE (editor->isParameterChangePending());
    EXPECT_EQ (selector().getSelectedIndex(), 9) << "the first tick refreshed the displays";

    // Stopped, nothing changed, no drag: later ticks do not refresh.
    active->setValue (11.0f / 31.0f);
    tick();
    EXPECT_EQ (selector().getSelectedIndex(), 9);
    active->setValueNotifyingHost (11.0f / 31.0f);
    settle();
    EXPECT_EQ (selector().getSelectedIndex(), 11) << "a notified change refreshes";

    // A load while a dialog shows reaches the open lane editor only after it closed.
    const auto project = stateBlob();
    const auto projectPattern = processor->getPatternLibrary().getPattern (3);
    openSlot (3);
    drawVolumeLane (0.0f);
    editor->getHeader().onMenu();
    processor->setStateInformation (project.getData(), (int) project.getSize());
    settle();
    tick();
    EXPECT_FALSE (laneEditor().getPendingEdit().isEquivalentTo (projectPattern)) << "unseen while the dialog shows";

    editor->getModal().dismiss();
    tick();
    EXPECT_TRUE (patterns().isEditorOpen());
    EXPECT_TRUE (laneEditor().getPendingEdit().isEquivalentTo (projectPattern)) << "reopened on the loaded pattern";
    EXPECT_FALSE (laneEditor().isEdited());
}

// ---- Lifecycle

TEST_F (EditorTest, ClosingLeavesNoEditorBehind)
{
    EXPECT_EQ (EditorComponent::getInstanceCount(), 1);
    EXPECT_TRUE (processor->isAnalysisEnabled()) << "the capture runs while the editor shows";

    for (int round = 0; round < 5; ++round)
    {
        closeEditor();
        EXPECT_EQ (EditorComponent::getInstanceCount(), 0);
        EXPECT_EQ (EditorComponent::getMostRecentlyActive(), nullptr);
        EXPECT_FALSE (processor->isAnalysisEnabled());
        EXPECT_EQ (processor->getActiveEditor(), nullptr);

        // The processor no longer calls into the editor: changes from the host go nowhere.
        setParameter (ParameterIds::swing, 0.1f * (float) round);
        processor->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails().withNonParameterStateChanged (true));
        settle();

        editor = openEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (EditorComponent::getInstanceCount(), 1);
    }

    // Closing keeps the state as it was: the identity the host saves afterwards.
    const auto identity = processor->getPresetManager().getCurrentPreset().id;
    closeEditor();
    EXPECT_EQ (processor->getPresetManager().getCurrentPreset().id, identity);
}

// The audio thread copies its output for the stereo display only while an
// editor shows it: a second editor of the same instance keeps the copy going
// when the first closes, and once the last one closes the capture takes no
// more blocks (its write counter stands still). Hiding an editor counts as
// closing it until it shows again.
TEST_F (EditorTest, TheStereoCaptureRunsWhileAnyEditorShows)
{
    auto& capture = processor->getAnalysisEngine();
    const auto captures = [&]
    {
        const auto before = capture.getChangeCount();
        renderBlocks (4);
        return capture.getChangeCount() != before;
    };
    ASSERT_TRUE (captures());

    std::unique_ptr<EditorComponent> another (dynamic_cast<EditorComponent*> (processor->createEditor()));
    ASSERT_NE (another, nullptr);
    ASSERT_TRUE (GuiTest::showOnDesktop (*another));
    settle();

    editor->setVisible (false);
    EXPECT_TRUE (captures()) << "the other editor still shows";
    editor->setVisible (true);
    closeEditor();
    EXPECT_TRUE (captures()) << "the other editor still shows";

    another->setVisible (false);
    EXPECT_FALSE (captures()) << "no editor shows";
    another->setVisible (true);
    EXPECT_TRUE (captures());

    another.reset();
    EXPECT_FALSE (captures()) << "the last editor closed";
    EXPECT_FALSE (processor->isAnalysisEnabled());

    editor = openEditor();
    EXPECT_TRUE (captures()) << "an editor opened again";
}
