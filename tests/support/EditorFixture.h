#pragma once

#include "GuiTestSupport.h"
#include "ProcessorFixture.h"

#include "UI/Layout/EditorComponent.h"

#include <memory>

// The real editor of a prepared processor, made through createEditor and shown
// in a window of its own (needs xvfb-run), with its update check kept on this
// machine. Tests drive it by clicks on its parts and by running its timer.
class EditorFixture : public ProcessorFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the editor as a host does and shows it; the fixture owns it.
    std::unique_ptr<EditorComponent> openEditor();
    // Closes the editor as a host does: the processor lets go of it first.
    void closeEditor();

    // A second plug-in instance with its editor shown, opened after the first.
    void openSecondEditor();
    void closeSecondEditor();

    // Renders blocks of silence with the transport playing or stopped.
    void renderBlocks (int count, bool playing = true);
    // One tick of the editor's timer, as it fires on its own.
    void tick() { editor->timerCallback(); }
    // Delivers what is pending on the message loop (asynchronous updates, posted loads).
    static void settle() { GuiTest::pumpFor (30); }
    // The parameter state records changes in the undo history when flushed.
    void flushUndo() { processor->getParameterState().copyState(); }
    float parameterValue (const char* id) const { return processor->getParameterState().getParameter (id)->getValue(); }

    // The modal layer's button with this caption, or null.
    juce::TextButton* modalButton (const juce::String& caption) const;
    // Clicks a button of the modal layer by caption; false when there is none.
    bool answerModal (const juce::String& caption);
    static void clickButton (juce::Button& button);

    // The centre of a part of the editor, in the editor's coordinates.
    juce::Point<float> centreOf (juce::Component& part) const;

    // Opens a slot in the lane editor with a double-click on its thumbnail.
    void openSlot (int slot);
    // Drags the VOL lane of the open slot flat at the given value, step by step.
    void drawVolumeLane (float value);
    // The mean level of the second half of the next block of a constant 1 input.
    float levelOfNextBlock();
    // The same once the gate's ramps have settled.
    float settledLevel();
    // The name of the undo step on top of the history, empty without one.
    juce::String lastUndoName();
    // The processor's state blob, as the host saves it.
    juce::MemoryBlock stateBlob();

    std::unique_ptr<EditorComponent> editor;
    std::unique_ptr<TrellumAudioProcessor> secondProcessor;
    std::unique_ptr<EditorComponent> secondEditor;
};
