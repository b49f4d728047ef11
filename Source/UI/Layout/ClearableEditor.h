#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A single-line text editor with a small "Clear" control at its right end while it
// holds text. Clicking the control empties the field and keeps the focus in it.
class ClearableEditor : public juce::TextEditor,
                        private juce::TextEditor::Listener
{
public:
    static constexpr int clearControlWidth = 44;

    ClearableEditor();
    ~ClearableEditor() override;

    // When false the control never shows (read-only fields).
    void setClearable (bool shouldBeClearable);

    // Whether the control shows now, and where (empty while it does not).
    bool isClearControlShowing() const;
    juce::Rectangle<int> getClearControlArea() const;

    // Sets the right border for the control's current state; call after changing
    // the text without notification.
    void refreshClearControl();

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paintOverChildren (juce::Graphics& g) override;
    void enablementChanged() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;

    bool clearable = true;
    bool clearHovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClearableEditor)
};
