/*
 * Builds the host's parameter layout and converts between a slot index and its normalised value.
 * Local helpers fix what each kind of parameter has in common: choices cannot be automated, unit
 * floats can and run from 0 to 1, and toggles say so per call. createParameterLayout adds them in
 * the order the host sees, and the two slot functions undo each other for slots within range.
 */
#include "Processor/Parameters.h"

#include "Shared/ParameterIds.h"

#include <cmath>

namespace Parameters
{
    namespace
    {
        using Attributes = juce::AudioProcessorValueTreeStateParameterAttributes;

        juce::ParameterID idOf (const char* id) { return { id, ParameterIds::versionHint }; }

        // Labels count from 1 while choice indices count from 0, so index 0 reads "PAT 1" and
        // index 31 reads "PAT 32".
        juce::StringArray slotChoices()
        {
            juce::StringArray choices;
            for (int i = 1; i <= numSlots; ++i)
                choices.add ("PAT " + juce::String (i));
            return choices;
        }

        std::unique_ptr<juce::AudioParameterChoice> choice (const char* id, const juce::String& name,
                                                             const juce::StringArray& choices, int defaultIndex)
        {
            return std::make_unique<juce::AudioParameterChoice> (idOf (id), name, choices, defaultIndex,
                                                                 juce::AudioParameterChoiceAttributes().withAutomatable (false));
        }

        std::unique_ptr<juce::AudioParameterFloat> unitFloat (const char* id, const juce::String& name,
                                                               float interval, float defaultValue)
        {
            return std::make_unique<juce::AudioParameterFloat> (idOf (id), name, juce::NormalisableRange<float> (0.0f, 1.0f, interval),
                                                                defaultValue, juce::AudioParameterFloatAttributes().withAutomatable (true));
        }

        std::unique_ptr<juce::AudioParameterBool> toggle (const char* id, const juce::String& name, bool defaultValue, bool automatable)
        {
            return std::make_unique<juce::AudioParameterBool> (idOf (id), name, defaultValue,
                                                               juce::AudioParameterBoolAttributes().withAutomatable (automatable));
        }
    }

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        const auto slots = slotChoices();

        layout.add (choice (ParameterIds::activePattern, "Active Pattern", slots, 0));
        for (int step = 0; step < ParameterIds::numStepPatterns; ++step)
            layout.add (choice (ParameterIds::stepPattern[step], "Step " + juce::String (step + 1) + " Pattern", slots, 0));

        layout.add (unitFloat (ParameterIds::globalVolume, "Global Mix", 0.01f, 1.0f));
        layout.add (unitFloat (ParameterIds::swing, "Global Swing", 0.005f, 0.5f));
        layout.add (choice (ParameterIds::stepTimeDivision, "Step Time Division",
                            { "Pattern", "1/2 Pattern", "1/4 Pattern", "1/8 Pattern" }, 0));
        layout.add (toggle (ParameterIds::stepSequencerEnabled, "Step Sequencer Enabled", false, false));
        layout.add (toggle (ParameterIds::sidechainEnabled, "Sidechain Enabled", false, true));
        // Default index 2 selects "1/4", the same index processBlock falls back to when the raw
        // value cannot be read.
        layout.add (choice (ParameterIds::sidechainRate, "Sidechain Rate", { "1/1", "1/2", "1/4", "1/8" }, 2));
        layout.add (unitFloat (ParameterIds::sidechainAmount, "Sidechain Amount", 0.01f, 1.0f));
        layout.add (toggle (ParameterIds::limiterEnabled, "Limiter Enabled", true, true));
        layout.add (toggle (ParameterIds::globalBypass, "Global Bypass", false, true));
        layout.add (toggle (ParameterIds::sequencerLiveEnabled, "Sequencer Live Shuffle", false, false));
        return layout;
    }

    int slotIndexFromParameter (float normalisedValue) noexcept
    {
        // Tested before the clamp, since a NaN has no defined integer after rounding; slot 0
        // stands in.
        if (! std::isfinite (normalisedValue))
            return 0;
        // Scales by 31, not 32, so both ends are reachable: 1.0 gives slot 31, and 0.5 gives 15.5,
        // which rounds away from zero to 16.
        const auto slot = (int) std::lround (juce::jlimit (0.0f, 1.0f, normalisedValue) * (float) (numSlots - 1));
        return juce::jlimit (0, numSlots - 1, slot);
    }

    float normalisedFromSlot (int slot) noexcept
    {
        // Slot 16 gives 16 / 31, about 0.516, which slotIndexFromParameter turns back into 16. A
        // slot out of range takes the nearest end.
        return (float) juce::jlimit (0, numSlots - 1, slot) / (float) (numSlots - 1);
    }
}
