#pragma once

#include "UI/Theme/ButtonColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// Icon buttons are configured without subclassing: named properties on the
// button (getProperties) that the look and feel reads while painting.
//   "buttonIcon"           text, trimmed      icon name; empty means no icon
//   "buttonIconOnly"       flag, false        icon alone, centred, even with text
//   "buttonIconBeforeText" flag, true         icon left of the text (false: right)
//   "buttonIconSize"       number, 12         side of the icon square, at least 2
//   "buttonIconSpacing"    number, 4          gap between icon and text, at least 0
//   "buttonIconChromeless" flag, false        no background or outline; text dims by state
//   "buttonIconColour"     whole number ARGB  replaces the state's icon colour
//   "buttonRole"           text, lower-cased  "primary" or "destructive", else normal
//
// Flags: booleans and numbers convert as juce::var does; text is trimmed,
// lower-cased and true only for "true", "1" or "yes"; other kinds give the default.
// Numbers: numbers as they are, text through getDoubleValue, then the lower limit;
// other kinds give the default. The colour counts only when it is a number, cut
// to 32 bits.
struct ButtonProperties
{
    juce::String icon;
    bool iconOnly = false;
    bool iconBeforeText = true;
    float iconSize = 12.0f;
    float iconSpacing = 4.0f;
    bool chromeless = false;
    std::optional<juce::Colour> iconColour;

    static ButtonProperties read (const juce::Button& button);
};

// The role from the "buttonRole" property, compared whole after lower-casing.
ButtonRole getButtonRole (const juce::Button& button);

// Sets "buttonIcon", "buttonIconOnly" and "buttonIconBeforeText" (true). Does not repaint.
void setButtonIcon (juce::Button& button, const juce::String& iconName, bool iconOnly);

// Sets "buttonIconSize" to at least 2. Does not repaint.
void setButtonIconSize (juce::Button& button, float size);
