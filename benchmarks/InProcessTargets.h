#pragma once

#include <juce_core/juce_core.h>

// The in-process performance targets, measured in paired rounds and printed
// as TargetReport lines.
int runInProcessTargets (int rounds);

// Writes the plug-in state of a benchmark scenario (its name with spaces and
// punctuation as underscores, or its number), for hosts that load the bundle.
int writeScenarioState (const juce::String& scenarioName, const juce::File& file);
