#pragma once

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

class PatternLibrary;

// Lane generators with which the factory preset recipes compute their lane values.
// The generators that take a pattern index read that factory pattern's step count
// and volume lane from `library`; a step is an onset when its volume is at least 0.9.

bool isFactoryOnset (float volume) noexcept;

// One value per "0" (0.0) or "1" (1.0) of the text; other characters are skipped.
juce::Array<float> bitsToSteps (const juce::String& bits);

// The values with those from position 24 on replaced by the "0"/"1" characters of the text.
juce::Array<float> patchTailSteps (juce::Array<float> values, const juce::String& bits);

// `hit` where the gate value is an onset, `base` elsewhere.
juce::Array<float> onsetValueLane (const juce::Array<float>& gate, float base, float hit);

// `fill` on every step of pattern p, then each (step, value) pair within range.
juce::Array<float> fillWithPairs (const PatternLibrary& library, int p, float fill,
                                  const std::vector<std::pair<int, float>>& pairs);

// `hit` at the onsets of pattern p, `other` elsewhere.
juce::Array<float> onsetOrElseLane (const PatternLibrary& library, int p, float hit, float other);

// 0 everywhere; the onsets of pattern p take `first` and `second` in turn.
juce::Array<float> alternatingOnsetLane (const PatternLibrary& library, int p, float first, float second);

// As alternatingOnsetLane on factory pattern 1, with 0.5 (neutral time) off the onsets.
juce::Array<float> swingTimeLane (const PatternLibrary& library, float first, float second);

// From factory pattern 8: 0.5 on accents, 0.62 on medium steps, 0.72 on the quietest.
juce::Array<float> ghostTimeLane (const PatternLibrary& library);

// n values: `a` at even steps, `b` at odd steps.
juce::Array<float> alternatingLane (float a, float b, int n);

// n values from a to b, computed in single precision as i / (n - 1) * (b - a) + a.
juce::Array<float> rampLane (float a, float b, int n);
