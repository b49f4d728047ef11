#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// Keyboard focus traversal that never leaves a dialog: Tab and Shift+Tab cycle
// through the dialog's own focusable controls (fields, buttons, controls of its
// content) in JUCE's keyboard order and wrap around at either end. From anywhere
// outside the dialog the next stop is its first control. A dialog with no
// control is its own single stop.
class DialogFocusTraverser : public juce::ComponentTraverser
{
public:
    explicit DialogFocusTraverser (juce::Component& dialog);

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    std::vector<juce::Component*> stops() const;

    juce::Component& dialog;
};
