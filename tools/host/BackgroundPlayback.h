#pragma once

#include "HostSession.h"

#include <atomic>
#include <thread>

// Plays a signal through a session on a thread of its own, block after block
// in real time and looping, as a host's audio thread does while its window
// shows the editor. Stops when destroyed. The session must stay prepared and
// must not be processed elsewhere meanwhile.
class BackgroundPlayback
{
public:
    BackgroundPlayback (HostSession& session, const juce::AudioBuffer<float>& signal, int blockSize);
    ~BackgroundPlayback();

    // Blocks processed so far, and whether any output sample was not finite.
    int getBlocksProcessed() const noexcept { return blocks.load(); }
    bool sawNonFiniteOutput() const noexcept { return nonFinite.load(); }
    float getPeak() const noexcept { return peak.load(); }

private:
    void run();

    HostSession& session;
    juce::AudioBuffer<float> signal;
    int blockSize;
    std::atomic<bool> stopRequested { false };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> nonFinite { false };
    std::atomic<float> peak { 0.0f };
    std::thread thread;
};
