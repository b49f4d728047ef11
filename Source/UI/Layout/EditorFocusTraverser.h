#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// The editor's keyboard focus traversal. While its dialog shows, every move
// leads into the dialog and stays there (DialogFocusTraverser). Otherwise Tab
// moves through the editor's controls as JUCE's keyboard traverser does, but
// nothing is ever focused by default: when the window is activated or a
// focused part goes away, no control takes the focus on its own, so Return
// presses only a control the user has moved to and can see.
class EditorFocusTraverser : public juce::ComponentTraverser
{
public:
    // dialog: none while the editor's parts are destroyed.
    explicit EditorFocusTraverser (juce::Component* dialog);

    juce::Component* getDefaultComponent (juce::Component* parentComponent) override;
    juce::Component* getNextComponent (juce::Component* current) override;
    juce::Component* getPreviousComponent (juce::Component* current) override;
    std::vector<juce::Component*> getAllComponents (juce::Component* parentComponent) override;

private:
    bool dialogShows() const;
    std::unique_ptr<juce::ComponentTraverser> current() const;

    juce::Component* dialog;
};
