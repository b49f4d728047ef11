#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A host transport for tests: the test sets the position before each block and
// advances it itself, exactly as a host would.
class FakePlayHead : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    bool playing = true;
    double ppq = 0.0;
    double seconds = 0.0;
    bool givePosition = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! givePosition)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        info.setIsPlaying (playing);
        info.setPpqPosition (ppq);
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((juce::int64) 0);
        return info;
    }

    // Moves the transport on by a block of the given length when playing.
    void advance (int numSamples, double sampleRate)
    {
        if (! playing)
            return;
        const auto blockSeconds = numSamples / sampleRate;
        seconds += blockSeconds;
        ppq += blockSeconds * bpm / 60.0;
    }
};
