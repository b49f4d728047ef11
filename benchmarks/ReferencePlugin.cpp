// The yardstick for the cost of the VST3 boundary, of an instance and of an
// editor: a JUCE VST3 effect with Trellum's 19 parameters and its buses that
// does nothing with the audio and shows JUCE's generic editor.

#include "Processor/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
    // Apart from the bus check and the editor, the overrides return constants or have empty
    // bodies, so a measured call carries next to no work of the processor's own.
    class ReferenceProcessor : public juce::AudioProcessor
    {
    public:
        ReferenceProcessor()
            : juce::AudioProcessor (BusesProperties()
                                        .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                        .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
              parameters (*this, nullptr, "PARAMETERS", Parameters::createParameterLayout())
        {
        }

        const juce::String getName() const override { return "Trellum Reference"; }

        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        // JUCE hands over input and output in the same buffer, so leaving it alone passes the
        // input through unchanged.
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;

        bool isBusesLayoutSupported (const BusesLayout& layouts) const override
        {
            const auto output = layouts.getMainOutputChannelSet();
            // A disabled main output is neither mono nor stereo, so it is refused here too.
            if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
                return false;
            // Input must match output: stereo to stereo passes, mono to stereo does not.
            return layouts.getMainInputChannelSet() == output;
        }

        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }

        // The caller takes ownership of the editor.
        juce::AudioProcessorEditor* createEditor() override { return new juce::GenericAudioProcessorEditor (*this); }
        bool hasEditor() const override { return true; }

        // One program is reported rather than none, because some hosts cope badly with zero.
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return "Default"; }
        void changeProgramName (int, const juce::String&) override {}

        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}

    private:
        // Not read again after construction: building it is what adds the parameters to the
        // processor.
        juce::AudioProcessorValueTreeState parameters;
    };
}

// JUCE's plugin wrapper calls this for each instance and owns the result.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ReferenceProcessor();
}
