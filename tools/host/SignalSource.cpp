/*
 * Makes, reads and writes the audio that the host puts through a plug-in. The functions share no
 * state: generate and readWav each size the buffer they fill, and writeWav takes a finished one.
 * Reading and writing report failure by returning false, and only reading adds a message.
 */
#include "SignalSource.h"

#include <cmath>

namespace SignalSource
{
    juce::AudioBuffer<float> generate (double sampleRate, int numChannels, int numSamples, double bpm)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        const double chord[] = { 220.0, 261.63, 329.63 };
        const auto samplesPerBeat = sampleRate * 60.0 / bpm;
        const auto clickLength = (int) (sampleRate * 0.004);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* out = buffer.getWritePointer (ch);
            const auto detune = 1.0 + 0.002 * ch;
            for (int i = 0; i < numSamples; ++i)
            {
                double value = 0.0;
                for (auto f : chord)
                    value += 0.12 * std::sin (juce::MathConstants<double>::twoPi * f * detune * i / sampleRate);
                // Taken from the sample index each time, so a fractional beat length does not
                // drift. At 48000 Hz and 120 bpm a beat is 24000 samples and the click covers its
                // first 192.
                const auto intoBeat = (int) std::fmod ((double) i, samplesPerBeat);
                // Fades from 0.4 with alternating sign. With the chord the peak is at most 3 *
                // 0.12 + 0.4 = 0.76, below full scale.
                if (intoBeat < clickLength)
                    value += 0.4 * (1.0 - (double) intoBeat / clickLength) * ((intoBeat & 1) ? 1.0 : -1.0);
                out[i] = (float) value;
            }
        }
        return buffer;
    }

    bool readWav (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate, juce::String& error)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr)
        {
            error = "cannot read " + file.getFullPathName();
            return false;
        }
        out.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&out, 0, (int) reader->lengthInSamples, 0, true, true);
        sampleRate = reader->sampleRate;
        return true;
    }

    bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
    {
        // JUCE opens an existing file for writing at its end, so old contents have to go first.
        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                               (unsigned int) buffer.getNumChannels(), 24, {}, 0));
        if (writer == nullptr)
            return false;
        // The writer owns the stream once it exists; before that, `stream` still frees it on
        // failure.
        stream.release();
        return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
}
