#pragma once

#include "Processor/TrellumAudioProcessor.h"

// Prepares the processor at 48 kHz and renders noise (the same for a given
// seed) through it in blocks of 512 from the start of a playing 120 BPM, 4/4
// transport. Two processors in the same state give the same output.
juce::AudioBuffer<float> renderNoiseFromStart (TrellumAudioProcessor& processor, int numSamples, juce::int64 seed = 7);

// The largest difference between two renders of the same size; infinity when
// the sizes differ.
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
