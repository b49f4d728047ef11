/*
 * Each query rebuilds the list of stops and searches it for the current component, so controls may
 * appear or vanish between calls.
 */
#include "UI/Layout/DialogFocusTraverser.h"

#include <algorithm>

DialogFocusTraverser::DialogFocusTraverser (juce::Component& d)
    : dialog (d)
{
}

std::vector<juce::Component*> DialogFocusTraverser::stops() const
{
    auto all = juce::KeyboardFocusTraverser().getAllComponents (&dialog);
    // Keeps the list from ever being empty, which the front and back calls below rely on.
    if (all.empty())
        all.push_back (&dialog);
    return all;
}

juce::Component* DialogFocusTraverser::getDefaultComponent (juce::Component* parentComponent)
{
    // A null parent takes the first stop; otherwise the first that is the parent or lies inside
    // it, or null.
    for (auto* stop : stops())
        if (parentComponent == nullptr || stop == parentComponent || parentComponent->isParentOf (stop))
            return stop;
    return nullptr;
}

juce::Component* DialogFocusTraverser::getNextComponent (juce::Component* current)
{
    const auto all = stops();
    const auto found = std::find (all.begin(), all.end(), current);
    if (found == all.end() || std::next (found) == all.end())
        return all.front();
    return *std::next (found);
}

juce::Component* DialogFocusTraverser::getPreviousComponent (juce::Component* current)
{
    const auto all = stops();
    const auto found = std::find (all.begin(), all.end(), current);
    // With stops A, B, C, both A and a component not in the list lead to C.
    if (found == all.end() || found == all.begin())
        return all.back();
    return *std::prev (found);
}

std::vector<juce::Component*> DialogFocusTraverser::getAllComponents (juce::Component*)
{
    return stops();
}
