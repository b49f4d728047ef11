#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The dark layer over a bypassed editor. It swallows clicks; the editor keeps
// the bypass button (and any dialog) above it.
class BypassScrim : public juce::Component
{
public:
    BypassScrim();

    void paint (juce::Graphics& g) override;

    // Whether the scrim should show for the processor's current bypass value.
    static bool shouldShow (const juce::AudioProcessorValueTreeState& state);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassScrim)
};
