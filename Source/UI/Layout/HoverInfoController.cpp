/*
 * Turns pointer movement over the watched component tree into delayed help. A move looks up the
 * tooltip under the pointer and, if it differs from the last one, hides the panel and restarts the
 * timer; when the timer fires, the stored text is shown at the last pointer position. Leaving a
 * component or dragging cancels both. The key remembers which text is pending or shown, and hide()
 * empties it so that the next move starts afresh.
 */
#include "UI/Layout/HoverInfoController.h"

HoverInfoController::HoverInfoController (HoverInfoPanel& panelToUse, juce::Component& watched)
    : panel (panelToUse), editor (watched)
{
    // The true also delivers the events of nested children, so eventComponent in the handlers can
    // be a child and not the editor itself.
    editor.addMouseListener (this, true);
}

HoverInfoController::~HoverInfoController()
{
    editor.removeMouseListener (this);
    stopTimer();
    hide();
}

void HoverInfoController::setEnabled (bool shouldBeEnabled)
{
    if (shouldBeEnabled == enabled)
        return;
    enabled = shouldBeEnabled;
    if (! enabled)
    {
        stopTimer();
        hide();
    }
}

void HoverInfoController::setSuppressed (bool shouldBeSuppressed)
{
    if (shouldBeSuppressed == suppressed)
        return;
    suppressed = shouldBeSuppressed;
    if (suppressed)
    {
        stopTimer();
        hide();
    }
}

void HoverInfoController::hide()
{
    key.clear();
    title.clear();
    body.clear();
    panel.setVisible (false);
}

juce::String HoverInfoController::findTooltip (juce::Component& start, juce::Point<float> point,
                                              const juce::Component* skipped)
{
    auto* target = &start;
    for (bool descended = true; descended;)
    {
        descended = false;
        // Children are stored back to front, so counting down finds the front-most one first.
        for (int i = target->getNumChildComponents(); --i >= 0;)
        {
            auto* child = target->getChildComponent (i);
            if (child == skipped)
                continue;
            const auto inChild = child->getLocalPoint (target, point);
            if (child->isVisible() && child->getLocalBounds().toFloat().contains (inChild))
            {
                target = child;
                point = inChild;
                descended = true;
                break;
            }
        }
    }

    // The climb does not stop at start, so a tooltip on one of its parents can apply too.
    for (auto* c = target; c != nullptr; c = c->getParentComponent())
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (c))
            if (auto tip = client->getTooltip(); tip.isNotEmpty())
                return tip;
    return {};
}

void HoverInfoController::mouseMove (const juce::MouseEvent& e)
{
    if (! enabled || suppressed)
    {
        hide();
        return;
    }

    const auto text = findTooltip (*e.eventComponent, e.position, &panel);
    // The bar makes the key non-empty even without a tooltip, so it never equals the key that
    // hide() has cleared.
    const auto newKey = juce::String() + "|" + text;
    position = e.eventComponent->localPointToGlobal (e.getPosition());

    if (newKey != key)
    {
        key = newKey;
        title.clear();
        body = text;
        panel.setVisible (false);
        startTimer (delayMs);
    }
    else if (panel.isVisible())
    {
        panel.place (position);
    }
}

void HoverInfoController::mouseUp (const juce::MouseEvent& e)
{
    // A click can change what the thing under a resting pointer does (a star
    // that now removes a favourite): help shown or on its way follows at once.
    if (! enabled || suppressed || (! panel.isVisible() && ! isTimerRunning()))
        return;

    const auto text = findTooltip (*e.eventComponent, e.position, &panel);
    const auto newKey = juce::String() + "|" + text;
    if (newKey == key)
        return;

    key = newKey;
    body = text;
    // While the delay still runs, replacing the body is enough: timerCallback() shows the new
    // text.
    if (! panel.isVisible())
        return;
    if (body.isEmpty())
        hide();
    else
        panel.show (title, body, position);
}

void HoverInfoController::mouseExit (const juce::MouseEvent&)
{
    stopTimer();
    hide();
}

void HoverInfoController::mouseDrag (const juce::MouseEvent&)
{
    stopTimer();
    hide();
}

void HoverInfoController::timerCallback()
{
    // A JUCE timer repeats until it is stopped, and the help needs one shot.
    stopTimer();
    if (enabled && ! suppressed && body.isNotEmpty())
        panel.show (title, body, position);
}
