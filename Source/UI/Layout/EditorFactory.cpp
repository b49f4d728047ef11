/*
 * Creates an EditorComponent for the processor; the caller owns the result.
 */
#include "Processor/EditorFactory.h"

#include "UI/Layout/EditorComponent.h"

juce::AudioProcessorEditor* createTrellumEditor (TrellumAudioProcessor& processor)
{
    return new EditorComponent (processor);
}
