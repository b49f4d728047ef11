#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Writes each parameter change made on the message thread into the undo
// history at once. The parameter state otherwise records changes only when its
// timer next flushes them: a gesture that begins its own undo step before then
// (JUCE's attachments begin theirs on the undo manager directly) would take
// the earlier gesture's values into its step. Changes from other threads (host
// automation, host state calls) and those an undo or redo makes wait for the
// next flush.
class ParameterHistorySettler : public juce::AudioProcessorListener
{
public:
    ParameterHistorySettler (juce::AudioProcessorValueTreeState& state, juce::UndoManager& history) noexcept;

    // Records what the parameter state has not yet written into the history.
    static void settle (juce::AudioProcessorValueTreeState& state);

    // Called on the message thread when an attached control begins a gesture,
    // just after its attachment began the gesture's own undo step.
    std::function<void()> onGestureBegin;

    void audioProcessorParameterChanged (juce::AudioProcessor* processor, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* processor, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

private:
    juce::AudioProcessorValueTreeState& state;
    juce::UndoManager& history;

    JUCE_DECLARE_NON_COPYABLE (ParameterHistorySettler)
};
