#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>

// Forwards to another play head, and the next time the audio callback asks for
// the position it first runs an action: to the block being rendered, this is
// what an edit or load finishing on another thread while the block runs looks like.
class InterruptingPlayHead : public juce::AudioPlayHead
{
public:
    explicit InterruptingPlayHead (const juce::AudioPlayHead& transport) : inner (transport) {}

    void interruptNextBlock (std::function<void()> action) { pending = std::move (action); }
    bool hasInterrupted() const { return pending == nullptr; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (auto action = std::exchange (pending, nullptr))
            action();
        return inner.getPosition();
    }

private:
    const juce::AudioPlayHead& inner;
    mutable std::function<void()> pending;
};
