/*
 * Answers each focus query through a traverser picked at that moment: the dialog's while the
 * dialog is visible, JUCE's keyboard traverser otherwise. Nothing is cached, so showing or hiding
 * the dialog counts from the next query on.
 */
#include "UI/Layout/EditorFocusTraverser.h"

#include "UI/Layout/DialogFocusTraverser.h"

EditorFocusTraverser::EditorFocusTraverser (juce::Component* d)
    : dialog (d)
{
}

bool EditorFocusTraverser::dialogShows() const
{
    return dialog != nullptr && dialog->isVisible();
}

std::unique_ptr<juce::ComponentTraverser> EditorFocusTraverser::current() const
{
    if (dialogShows())
        return std::make_unique<DialogFocusTraverser> (*dialog);
    return std::make_unique<juce::KeyboardFocusTraverser>();
}

juce::Component* EditorFocusTraverser::getDefaultComponent (juce::Component*)
{
    // The search starts at the dialog, whatever parent was asked about.
    if (dialogShows())
        return DialogFocusTraverser (*dialog).getDefaultComponent (dialog);
    return nullptr;
}

juce::Component* EditorFocusTraverser::getNextComponent (juce::Component* component)
{
    // The temporary traverser lives until this statement ends.
    return current()->getNextComponent (component);
}

juce::Component* EditorFocusTraverser::getPreviousComponent (juce::Component* component)
{
    return current()->getPreviousComponent (component);
}

std::vector<juce::Component*> EditorFocusTraverser::getAllComponents (juce::Component* parentComponent)
{
    return current()->getAllComponents (parentComponent);
}
