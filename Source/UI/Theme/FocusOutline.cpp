/*
 * Marks a button through its own property set: setReturnKeyButton writes the flag and isShownOn
 * reads it back, so no list of marked buttons is kept. The caller asks isShownOn first, then calls
 * draw.
 */
#include "UI/Theme/FocusOutline.h"

#include "UI/Theme/PaletteColour.h"

namespace
{
const juce::Identifier& returnKeyProperty()
{
    static const juce::Identifier id ("buttonReturnKey");
    return id;
}
}

namespace FocusOutline
{
bool isShownOn (const juce::Button& button)
{
    if (button.hasKeyboardFocus (false))
        return true;
    if (! (bool) button.getProperties() [returnKeyProperty()])
        return false;

    // Only the direct parent counts as the dialog; the focus may be on it or at any depth below
    // it.
    const auto* dialog = button.getParentComponent();
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (dialog == nullptr || focused == nullptr || (focused != dialog && ! dialog->isParentOf (focused)))
        return false;
    // A focused button takes Return itself.
    return dynamic_cast<juce::Button*> (focused) == nullptr;
}

void setReturnKeyButton (juce::Button& button, bool answersReturn)
{
    // A removed property reads as false, so a cleared button and one never marked behave alike.
    if (answersReturn)
        button.getProperties().set (returnKeyProperty(), true);
    else
        button.getProperties().remove (returnKeyProperty());
}

void draw (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    if (bounds.isEmpty())
        return;
    g.setColour (paletteColour (Theme::Palette::text));
    g.drawRect (bounds, 1);
}
}
