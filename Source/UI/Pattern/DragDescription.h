#pragma once

#include <juce_core/juce_core.h>

// Descriptions of the drags between the pattern grid and the sequencer strip:
// a dynamic object {"type": kind, <index property>: int}. Readers accept an
// index held as an int or a double (truncated toward zero) and refuse every
// other form; the index's range is checked by whoever acts on the drop.
namespace DragDescription
{
    inline constexpr const char* typeProperty = "type";
    inline constexpr const char* patternType = "pattern";
    inline constexpr const char* patternIndexProperty = "patternIndex";
    inline constexpr const char* stepType = "step";
    inline constexpr const char* stepIndexProperty = "stepIndex";

    // {"type": type, indexProperty: index}, the properties in that order.
    juce::var make (const char* type, const char* indexProperty, int index);

    // True when the description is an object whose "type" is the string `type`
    // (case-sensitive) and whose indexProperty holds an int or a finite double
    // within the int range; index then receives it.
    bool read (const juce::var& description, const char* type, const char* indexProperty, int& index);
}

// What a thumbnail drag carries: {"type": "pattern", "patternIndex": slot}.
juce::var makePatternDragDescription (int slot);

// Reads a step dragged out of the sequencer strip.
bool readStepDragDescription (const juce::var& description, int& step);
