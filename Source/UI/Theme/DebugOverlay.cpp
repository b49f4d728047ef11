/*
 * Draws debug outlines over a parent component. The switch and the list of live overlays are
 * shared, so setEnabled and bringAllToFront reach the overlays of other editors too. While the
 * switch is on, a timer keeps an overlay frontmost and repaints it; paint then chooses the parent
 * or one of its children as root, and drawComponent walks down from there.
 */
#include "UI/Theme/DebugOverlay.h"

#include "UI/Theme/DebugForegroundLayer.h"
#include "UI/Theme/DebugRectProvider.h"
#include "UI/Theme/ThemeFonts.h"

namespace
{
constexpr int timerIntervalMs = 100;
const juce::Colour outlineColour { 0xccff0000 };

// Process-wide: shared by the editors of every plug-in instance (message thread only).
bool& switchedOn()
{
    static bool on = false;
    return on;
}

juce::Array<DebugOverlay*>& liveOverlays()
{
    // Plain pointers, not owned: the destructor has to remove what the constructor added, or the
    // loops below would reach a dead overlay.
    static juce::Array<DebugOverlay*> overlays;
    return overlays;
}
}

DebugOverlay::DebugOverlay()
{
    setInterceptsMouseClicks (false, true);
    setAlwaysOnTop (true);
    setOpaque (false);
    liveOverlays().add (this);
    // setEnabled starts the overlays that exist when it is called; one created later has to start
    // its own timer.
    if (switchedOn())
        startTimer (timerIntervalMs);
}

DebugOverlay::~DebugOverlay()
{
    liveOverlays().removeFirstMatchingValue (this);
}

void DebugOverlay::setEnabled (bool on)
{
    switchedOn() = on;
    for (auto* overlay : liveOverlays())
    {
        if (! on)
            overlay->stopTimer();
        else if (! overlay->isTimerRunning())
            overlay->startTimer (timerIntervalMs);
        // Needed when switching off too: a last paint that draws nothing clears the old outlines.
        overlay->repaint();
    }
}

void DebugOverlay::bringAllToFront()
{
    if (! switchedOn())
        return;

    for (auto* overlay : liveOverlays())
    {
        if (overlay->getParentComponent() != nullptr && ! overlay->isLastChild())
            overlay->toFront (false);
        overlay->repaint();
    }
}

bool DebugOverlay::isLastChild() const
{
    const auto* parent = getParentComponent();
    return parent != nullptr && parent->getChildComponent (parent->getNumChildComponents() - 1) == this;
}

void DebugOverlay::resized()
{
    // setBounds leads back into resized, but unchanged bounds make it do nothing, which ends the
    // recursion.
    if (auto* parent = getParentComponent())
        setBounds (0, 0, parent->getWidth(), parent->getHeight());
}

void DebugOverlay::timerCallback()
{
    if (! switchedOn())
        return;
    if (getParentComponent() != nullptr && ! isLastChild())
        toFront (false);
    repaint();
}

void DebugOverlay::paint (juce::Graphics& g)
{
    // Switched off, it lies over every frame the editor paints: nothing to do.
    auto* parent = getParentComponent();
    if (! switchedOn() || parent == nullptr)
        return;

    g.setFont (Theme::getFont (12.0f, true));

    // A showing foreground layer (an open dialog) takes over the inspection.
    juce::Component* root = parent;
    // Children are listed from back to front, so with several matches the rearmost is taken.
    for (auto* child : parent->getChildren())
    {
        if (child != this && child->isShowing() && dynamic_cast<DebugForegroundLayer*> (child) != nullptr)
        {
            root = child;
            break;
        }
    }

    g.setColour (outlineColour);
    drawComponent (g, root);
}

void DebugOverlay::drawComponent (juce::Graphics& g, juce::Component* component) const
{
    if (component == nullptr || component == this)
        return;

    if (component->isShowing() && component->getWidth() > 0 && component->getHeight() > 0)
    {
        const auto area = getLocalArea (component, component->getLocalBounds());

        // Only the part that no ancestor (and not the overlay's edge) cuts off.
        auto visible = area.getIntersection (getLocalBounds());
        // Goes up to the top-level component: a child 200 wide inside a parent 100 wide, both at
        // the same left edge, keeps 100.
        for (auto* ancestor = component->getParentComponent(); ancestor != nullptr;
             ancestor = ancestor->getParentComponent())
            visible = visible.getIntersection (getLocalArea (ancestor, ancestor->getLocalBounds()));

        if (! visible.isEmpty())
            g.drawRect (visible, 1);

        if (const auto* provider = dynamic_cast<const DebugRectProvider*> (component))
        {
            juce::Array<juce::Rectangle<int>> reported;
            provider->getDebugRects (reported);

            juce::Array<juce::Rectangle<int>> drawn;
            for (const auto& rect : reported)
            {
                const auto clipped = (rect + area.getPosition()).getIntersection (visible);
                // The red is 80 per cent opaque, so a line drawn twice would stand out at 96.
                // Repeats, and a rectangle equal to the component's own outline, are therefore
                // dropped.
                if (clipped.isEmpty() || clipped == visible || drawn.contains (clipped))
                    continue;
                drawn.add (clipped);
                g.drawRect (clipped, 1);
            }
        }
    }

    for (auto* child : component->getChildren())
        if (child != this)
            drawComponent (g, child);
}
