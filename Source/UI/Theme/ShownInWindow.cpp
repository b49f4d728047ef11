/*
 * Climbs from the component through its parents and stops at the first hidden one; the topmost
 * must itself be on the desktop.
 */
#include "UI/Theme/ShownInWindow.h"

bool isShownInWindow (const juce::Component& component) noexcept
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
    {
        if (! c->isVisible())
            return false;
        if (c->getParentComponent() == nullptr)
            return c->isOnDesktop();
    }
    return false;
}
