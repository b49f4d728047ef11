#pragma once

#include <juce_graphics/juce_graphics.h>

// The role of a button, read from its "buttonRole" property.
enum class ButtonRole
{
    normal = 0,
    primary = 1,
    destructive = 2
};

// The colours of one button state.
struct ButtonColours
{
    juce::Colour border;
    juce::Colour fill;
    juce::Colour text;
};

// The colours of a button of the role in the state; for the look and feel and for
// widgets that paint buttons themselves. Down wins over highlighted.
ButtonColours getButtonColours (ButtonRole role, bool enabled, bool highlighted, bool down, bool toggled);
