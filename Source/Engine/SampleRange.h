#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The smallest and largest sample of a run, as juce::FloatVectorOperations::
// findMinAndMax finds them, in a fraction of its time: its single pair of
// accumulators waits on each comparison, four pairs do not. Comparisons with
// the result decide alike; only the sign of a zero bound may differ. A run
// holding a NaN, whose result depends on the order of the comparisons, is
// scanned by JUCE's own function.
juce::Range<float> findSampleRange (const float* samples, int numSamples) noexcept;

// The largest magnitude of a run (0 for an empty one), or a NaN when the run
// holds one. The magnitudes' bit patterns order as the magnitudes do, so one
// integer maximum per lane finds it: a fraction of findSampleRange's work.
float findPeakMagnitude (const float* samples, int numSamples) noexcept;

// The largest magnitude of a channel, as AudioBuffer::getMagnitude gives it
// (0 for a buffer flagged as clear).
float findMagnitude (const juce::AudioBuffer<float>& buffer, int channel, int numSamples) noexcept;
