#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The form in which the browser compares the processor's state with a stored
// preset, so that only what the user changed counts as an edit: preset
// metadata, favourites and the settings that presets do not carry are dropped;
// every lane becomes one text of values clamped to its range and rounded to
// four decimals (pitch to whole semitones), whether it came as an array or as
// comma-separated text; the live-random settings become one text without the
// volume lane's default beat locks; parameter values are rounded to 0.0001.
// Unsaved pattern edits that the plug-in state carries replace the library
// patterns of their slots.
// An invalid state gives an invalid tree.
juce::ValueTree makeComparableState (const juce::ValueTree& state);

// The same tree, or two valid trees that are equivalent (properties in any
// order, children in the same order).
bool comparableStatesMatch (const juce::ValueTree& a, const juce::ValueTree& b);
