#pragma once

#include <juce_graphics/juce_graphics.h>

// Implemented by components that report sub-areas of themselves (text boxes, hit
// areas, cells) to the debug overlay.
class DebugRectProvider
{
public:
    virtual ~DebugRectProvider() = default;

    // Appends the rectangles, in the component's own coordinates; does not clear.
    virtual void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const = 0;
};
