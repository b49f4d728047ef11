#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Counts the processor's reports to its host that state other than its
// parameters changed (what makes a host mark the session as modified).
struct StateChangeCounter : juce::AudioProcessorListener
{
    int nonParameterChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.nonParameterStateChanged)
            ++nonParameterChanges;
    }
};
