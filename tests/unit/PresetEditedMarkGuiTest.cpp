#include "EditorFixture.h"

#include "Processor/TrellumAudioProcessor.h"
#include "Shared/ParameterIds.h"

#include <thread>

// The toolbar's preset line marks the current preset " (edited)" while the
// processor's state differs from the preset as stored. A change taken back
// (Cancel or Escape in the lane editor, Undo of a knob or of a saved pattern
// edit, the host setting a parameter back) brings the state back byte for
// byte, and the mark goes with it, for factory, user and pack presets alike:
// Next then loads without asking about unsaved changes.
namespace
{
    using Control = PatternEditor::HeaderControl;

    enum class Kind
    {
        factory,
        user,
        pack
    };

    struct Change
    {
        const char* name;
        // Whether what `takeBack` does brings the state back to the preset.
        bool backToPreset;
    };

    const Change changes[] = {
        { "lane edit, Cancel", true },
        { "lane edit, Escape", true },
        { "Mix, Undo", true },
        { "saved pattern edit, Undo", true },
        { "Mix set back by the host on its own thread", true },
        { "Mix, not taken back", false },
    };

    class PresetEditedMarkTest : public EditorFixture
    {
    protected:
        PatternController& patterns() { return editor->getPatternController(); }
        PatternEditor& laneEditor() { return patterns().getEditor(); }
        ToolbarButtons& toolbar() { return editor->getToolbar(); }
        juce::String label() { return toolbar().presetLabel.getText(); }

        // The processor's preset: a pack preset saved from a factory preset keeps its id.
        juce::String currentPreset()
        {
            const auto current = processor->getPresetManager().getCurrentPreset();
            return current.id + " " + current.file;
        }

        bool labelBecomes (const juce::String& text)
        {
            return GuiTest::pumpUntil ([&] { return label() == text; }, 2000);
        }

        juce::String modalTitle()
        {
            if (! editor->getModal().isVisible())
                return {};
            for (auto* child : editor->getModal().getChildren())
                if (auto* title = dynamic_cast<juce::Label*> (child); title != nullptr && title->isVisible())
                    return title->getText();
            return {};
        }

        void clickWhenEnabled (juce::Button& button)
        {
            ASSERT_TRUE (GuiTest::pumpUntil ([&] { return button.isEnabled(); })) << button.getButtonText();
            clickButton (button);
            settle();
        }

        void clickLaneEditor (Control control)
        {
            GuiTest::click (laneEditor(), laneEditor().getHeaderLayout().bounds (control).getCentre().toFloat());
            settle();
        }

        // Makes a preset of the kind current, as a project restore would, and
        // returns its name; the opening factory preset stays for `factory`.
        juce::String makeCurrent (Kind kind)
        {
            auto& store = processor->getPresetManager();
            if (kind == Kind::factory)
                return store.getCurrentPreset().name;

            const juce::String name = kind == Kind::user ? "Mine" : "Theirs";
            const auto state = processor->createStateTree();
            EXPECT_TRUE (kind == Kind::user ? store.saveUserPreset (name, state) : store.savePresetToPack (name, "Jazz", state));

            auto& browser = editor->getPresetBrowser();
            browser.reloadPresetList();
            for (const auto& entry : browser.getAllPresets())
            {
                if (entry.name == name)
                {
                    EXPECT_TRUE (processor->loadPreset (entry));
                }
            }
            EXPECT_EQ (store.getCurrentPreset().name, name);

            editor->refreshAll();
            EXPECT_TRUE (GuiTest::pumpUntil ([&] { return ! browser.isReadingCurrentPresetFile() && ! processor->isUndoSuspended(); }));
            settle();
            return name;
        }

        // The volume lane of slot 3 drawn where it is not, in the open lane editor.
        void drawOnSlot()
        {
            openSlot (2);
            ASSERT_TRUE (patterns().isEditorOpen());
            drawVolumeLane (processor->getPatternLibrary().getPattern (2).steps[1] > 0.5f ? 0.0f : 1.0f);
            settle();
            ASSERT_TRUE (laneEditor().isEdited());
        }

        void dragMix()
        {
            auto& mix = editor->getGlobalBlock().getMixKnob();
            const auto centre = mix.getLocalBounds().getCentre().toFloat();
            GuiTest::drag (mix, centre, { centre.translated (0.0f, 20.0f), centre.translated (0.0f, 40.0f) });
            settle();
        }

        void makeChange (const Change& change)
        {
            const juce::String name = change.name;
            if (name.startsWith ("lane edit"))
            {
                drawOnSlot();
            }
            else if (name.startsWith ("saved pattern edit"))
            {
                drawOnSlot();
                clickLaneEditor (Control::save);
                ASSERT_FALSE (patterns().isEditorOpen());
            }
            else if (name.contains ("host"))
            {
                mixBefore = parameterValue (ParameterIds::globalVolume);
                setParameter (ParameterIds::globalVolume, mixBefore > 0.5f ? 0.2f : 0.8f);
            }
            else
            {
                dragMix();
            }
        }

        void takeBack (const Change& change)
        {
            const juce::String name = change.name;
            if (name.endsWith ("Cancel"))
                clickLaneEditor (Control::cancel);
            else if (name.endsWith ("Escape"))
                GuiTest::pressKey (laneEditor(), juce::KeyPress (juce::KeyPress::escapeKey));
            else if (name.endsWith ("Undo"))
                clickWhenEnabled (toolbar().getUndoButton());
            else if (name.contains ("host"))
                std::thread ([this] { processor->getParameterState().getParameter (ParameterIds::globalVolume)->setValueNotifyingHost (mixBefore); }).join();
        }

        float mixBefore = 0.0f;
    };
}

TEST_F (PresetEditedMarkTest, TheMarkFollowsTheStateBackToThePresetAndNextLoadsWithoutAsking)
{
    for (const auto kind : { Kind::factory, Kind::user, Kind::pack })
    {
        for (const auto& change : changes)
        {
            const auto kindName = kind == Kind::factory ? "factory" : kind == Kind::user ? "user" : "pack";
            SCOPED_TRACE (juce::String (kindName) + " preset, " + change.name);

            closeEditor();
            processor = std::make_unique<TrellumAudioProcessor>();
            processor->setPlayHead (&playHead);
            processor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
            processor->prepareToPlay (sampleRate, maxBlock);
            GuiTest::pumpUntil ([this] { return ! processor->isUndoSuspended(); });
            editor = openEditor();
            ASSERT_NE (editor, nullptr);

            const auto name = makeCurrent (kind);
            ASSERT_TRUE (labelBecomes (name)) << label();
            const auto before = stateBlob();
            const auto presetBefore = currentPreset();

            makeChange (change);
            EXPECT_TRUE (labelBecomes (name + " (edited)")) << label();

            takeBack (change);
            settle();
            ASSERT_FALSE (patterns().isEditorOpen());
            if (change.backToPreset)
            {
                ASSERT_EQ (stateBlob(), before) << "the change was taken back";
                EXPECT_TRUE (labelBecomes (name)) << label();
            }
            else
            {
                GuiTest::pumpFor (200);
                EXPECT_EQ (label(), name + " (edited)");
            }

            clickButton (toolbar().getNextButton());
            settle();
            if (change.backToPreset)
            {
                EXPECT_EQ (modalTitle(), "") << "Next asked";
                EXPECT_NE (currentPreset(), presetBefore) << "Next loaded another preset";
            }
            else
            {
                EXPECT_EQ (modalTitle(), "Unsaved Changes");
                EXPECT_EQ (currentPreset(), presetBefore);
                answerModal ("Cancel");
            }
        }
    }
}

// A mark that no comparison has cleared yet (the quick mark set for a change
// outside the preset) goes when the browser is opened and closed again with
// the toolbar's Browser button.
TEST_F (PresetEditedMarkTest, ClosingTheBrowserComparesAgain)
{
    for (const auto kind : { Kind::factory, Kind::user, Kind::pack })
    {
        SCOPED_TRACE (kind == Kind::factory ? "factory" : kind == Kind::user ? "user" : "pack");
        const auto name = makeCurrent (kind);
        ASSERT_TRUE (labelBecomes (name)) << label();

        editor->getPresetBrowser().markCurrentPresetEdited();
        editor->refreshPresetLabel();
        ASSERT_EQ (label(), name + " (edited)");

        clickButton (toolbar().getBrowserButton());
        settle();
        ASSERT_TRUE (editor->isBrowserOpen());
        clickButton (toolbar().getBrowserButton());
        settle();
        ASSERT_FALSE (editor->isBrowserOpen());
        EXPECT_EQ (label(), name);
    }
}
