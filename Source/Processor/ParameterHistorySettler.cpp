#include "Processor/ParameterHistorySettler.h"

ParameterHistorySettler::ParameterHistorySettler (juce::AudioProcessorValueTreeState& s, juce::UndoManager& h) noexcept
    : state (s), history (h)
{
}

void ParameterHistorySettler::settle (juce::AudioProcessorValueTreeState& s)
{
    // Copying the state is the parameter state's one public flush; its tree
    // holds only the parameter values, so the copy is small.
    s.copyState();
}

void ParameterHistorySettler::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread() && ! history.isPerformingUndoRedo())
        settle (state);
}

void ParameterHistorySettler::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int)
{
    if (juce::MessageManager::existsAndIsCurrentThread() && onGestureBegin != nullptr)
        onGestureBegin();
}
