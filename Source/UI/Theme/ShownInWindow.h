#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether the component and every parent are visible, under a window.
// juce::Component::isShowing also asks the window whether it is minimised,
// a round trip to the X server on Linux: too dear for checks made on every
// tick of a 30 Hz poll, and a plug-in's embedded window never reports being
// minimised anyway.
bool isShownInWindow (const juce::Component& component) noexcept;
