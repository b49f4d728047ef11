#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class TrellumAudioProcessor;

// Makes the plug-in's editor for createEditor. Defined with the editor in the
// UI layer, so the processor does not include it.
juce::AudioProcessorEditor* createTrellumEditor (TrellumAudioProcessor& processor);
