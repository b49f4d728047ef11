/*
 * Gives JUCE's plug-in wrapper a new processor, which the wrapper then owns.
 */
#include "Processor/TrellumAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TrellumAudioProcessor();
}
