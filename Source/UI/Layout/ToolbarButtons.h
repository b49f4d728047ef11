#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The control block under the header: "Browser", "Init", "Undo" and "Redo" on the
// first row, the previous and next chevrons and the current preset's line on the
// second. Each button only fires the hook of the same name, which the editor sets.
class ToolbarButtons : public juce::Component
{
public:
    ToolbarButtons();

    std::function<void()> onBrowser, onInit, onPrevious, onNext, onUndo, onRedo;

    // The preset line: the name in the accent colour with "source | name" as its
    // tooltip, or an empty line without tooltip when the name is empty.
    void setPresetInfo (const juce::String& source, const juce::String& name);

    void setUndoRedoEnabled (bool canUndo, bool canRedo);

    // Re-reads the theme colours into the buttons and the preset line.
    void applyThemeColours();

    juce::TextButton& getBrowserButton() { return browserButton; }
    juce::TextButton& getInitButton() { return initButton; }
    juce::TextButton& getPreviousButton() { return previousButton; }
    juce::TextButton& getNextButton() { return nextButton; }
    juce::TextButton& getUndoButton() { return undoButton; }
    juce::TextButton& getRedoButton() { return redoButton; }

    juce::Label presetLabel;

    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void styleButton (juce::TextButton& button, const juce::String& text);

    juce::TextButton browserButton, initButton, previousButton, nextButton, undoButton, redoButton;
    juce::String source, name;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolbarButtons)
};
