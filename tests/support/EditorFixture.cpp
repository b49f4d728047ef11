/*
 * Runs tests against a real editor window: set-up makes the processor through the base fixture and
 * opens an editor on it, and tear-down closes the windows before the base takes the processor
 * away. The helpers in between click, draw and answer the modal on that first editor, or render
 * blocks through its processor to measure the sound. A second processor and editor can stand
 * beside the first, owned here as well.
 */
#include "EditorFixture.h"

#include "Network/UpdateCheck.h"

#include <cstdlib>

void EditorFixture::SetUp()
{
    // Comes first because it calls XInitThreads, which Xlib wants before its other calls.
    GuiTest::allowDesktopWindows();
    // Nothing listens on the discard port: the check fails at once, on this machine.
    setenv (manifestUrlEnvironmentVariable, "http://127.0.0.1:9/manifest.json", 1);
    ProcessorFixture::SetUp();
    // Let the undo suspension after construction run out.
    GuiTest::pumpUntil ([this] { return ! processor->isUndoSuspended(); });
    editor = openEditor();
}

void EditorFixture::TearDown()
{
    closeSecondEditor();
    closeEditor();
    settle();
    ProcessorFixture::TearDown();
}

// JUCE's createEditorIfNeeded() hands back an editor that is still active, so close the old one
// before calling this again: otherwise two owners would delete the same object.
std::unique_ptr<EditorComponent> EditorFixture::openEditor()
{
    auto* made = dynamic_cast<EditorComponent*> (processor->createEditorIfNeeded());
    std::unique_ptr<EditorComponent> owned (made);
    if (owned != nullptr)
    {
        EXPECT_TRUE (GuiTest::showOnDesktop (*owned));
        settle();
    }
    return owned;
}

void EditorFixture::openSecondEditor()
{
    secondProcessor = std::make_unique<TrellumAudioProcessor>();
    secondProcessor->setRateAndBufferSizeDetails (sampleRate, maxBlock);
    secondProcessor->prepareToPlay (sampleRate, maxBlock);
    secondEditor.reset (dynamic_cast<EditorComponent*> (secondProcessor->createEditorIfNeeded()));
    ASSERT_NE (secondEditor, nullptr);
    EXPECT_TRUE (GuiTest::showOnDesktop (*secondEditor));
    settle();
}

// The processor keeps a pointer to its active editor and must drop it before the editor is
// deleted. A test may close the editor itself, since a second call finds null and does nothing.
void EditorFixture::closeEditor()
{
    if (editor != nullptr)
        processor->editorBeingDeleted (editor.get());
    editor.reset();
}

void EditorFixture::closeSecondEditor()
{
    if (secondEditor != nullptr)
        secondProcessor->editorBeingDeleted (secondEditor.get());
    // The editor refers to its processor, so it goes first.
    secondEditor.reset();
    secondProcessor.reset();
}

void EditorFixture::renderBlocks (int count, bool playing)
{
    playHead.playing = playing;
    juce::AudioBuffer<float> buffer (2, maxBlock);
    for (int i = 0; i < count; ++i)
    {
        // Clears what the previous block left, so every block starts from silent input.
        buffer.clear();
        processOneBlock (buffer);
    }
}

juce::TextButton* EditorFixture::modalButton (const juce::String& caption) const
{
    if (! editor->getModal().isVisible())
        return nullptr;
    for (auto* child : editor->getModal().getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == caption)
            return button;
    return nullptr;
}

bool EditorFixture::answerModal (const juce::String& caption)
{
    auto* button = modalButton (caption);
    if (button == nullptr)
        return false;
    clickButton (*button);
    settle();
    return true;
}

void EditorFixture::clickButton (juce::Button& button)
{
    GuiTest::click (button, button.getLocalBounds().getCentre().toFloat());
}

juce::Point<float> EditorFixture::centreOf (juce::Component& part) const
{
    return editor->getLocalArea (&part, part.getLocalBounds()).getCentre().toFloat();
}

void EditorFixture::openSlot (int slot)
{
    auto* thumbnail = editor->getPatternController().getSelector().getThumbnail (slot);
    ASSERT_NE (thumbnail, nullptr);
    GuiTest::doubleClick (*thumbnail, thumbnail->getLocalBounds().getCentre().toFloat());
    settle();
}

void EditorFixture::drawVolumeLane (float value)
{
    auto& laneEditor = editor->getPatternController().getEditor();
    const auto grid = laneEditor.getGridLayout();
    // Y grows downwards: a value of 0.8 aims one pixel above its line, while 0.5 or less aims
    // right at it.
    const auto y = grid.yOf (value) - (value > 0.5f ? 1.0f : 0.0f);
    // The middle of a step's column: with left 10 and cells 20 wide, step 2 gives 60.
    const auto x = [&] (int step) { return (float) grid.left + ((float) step + 0.5f) * grid.cellWidth; };
    const auto left = juce::ModifierKeys::leftButtonModifier;
    laneEditor.mouseDown (GuiTest::mouseEvent (laneEditor, { x (0), y }, left));
    for (int step = 1; step < grid.count; ++step)
        laneEditor.mouseDrag (GuiTest::mouseEvent (laneEditor, { x (step), y }, left, 1, { x (0), y }, true));
    laneEditor.mouseUp (GuiTest::mouseEvent (laneEditor, { x (grid.count - 1), y }, {}, 1, { x (0), y }, true));
}

float EditorFixture::levelOfNextBlock()
{
    const auto output = renderConstant (1.0f, maxBlock, maxBlock);
    double sum = 0.0;
    // Averages only the later half, samples 256 to 511 of 512, which leaves out any change at the
    // block's start.
    for (auto i = output.size() / 2; i < output.size(); ++i)
        sum += std::abs (output[i]);
    return (float) (sum / (double) (output.size() - output.size() / 2));
}

float EditorFixture::settledLevel()
{
    renderConstant (1.0f, 4 * maxBlock, maxBlock);
    return levelOfNextBlock();
}

juce::String EditorFixture::lastUndoName()
{
    flushUndo();
    auto& history = processor->getUndoManager();
    return history.canUndo() ? history.getUndoDescription() : juce::String();
}

juce::MemoryBlock EditorFixture::stateBlob()
{
    juce::MemoryBlock blob;
    processor->getStateInformation (blob);
    return blob;
}
