/*
 * Feeds a looping signal to a session at real-time pace from its own thread and records what comes
 * out. The constructor starts run(), which publishes its counts and peak through atomics for other
 * threads to read, and the destructor raises a flag and joins.
 */
#include "BackgroundPlayback.h"

#include <chrono>
#include <cmath>

BackgroundPlayback::BackgroundPlayback (HostSession& s, const juce::AudioBuffer<float>& input, int block)
    : session (s), signal (input), blockSize (juce::jmax (1, block))
{
    thread = std::thread ([this] { run(); });
}

BackgroundPlayback::~BackgroundPlayback()
{
    stopRequested.store (true);
    thread.join();
}

void BackgroundPlayback::run()
{
    const auto length = signal.getNumSamples();
    const auto channels = signal.getNumChannels();
    if (length <= 0 || channels <= 0)
        return;

    juce::AudioBuffer<float> buffer (channels, blockSize);
    const auto blockTime = std::chrono::duration<double> (blockSize / juce::jmax (1.0, session.getSampleRate()));
    auto next = std::chrono::steady_clock::now();
    auto position = 0;

    while (! stopRequested.load())
    {
        // With length 1000 and blocks of 512, the second block wraps after 488 samples and the
        // third starts at 24.
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, signal.getSample (ch, (position + i) % length));
        position = (position + blockSize) % length;

        session.processBlock (buffer);

        for (int ch = 0; ch < channels; ++ch)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = buffer.getSample (ch, i);
                if (! std::isfinite (sample))
                    nonFinite.store (true);
                else if (std::abs (sample) > peak.load())
                    peak.store (std::abs (sample));
            }
        }
        ++blocks;

        // Each deadline builds on the previous one, not on the current time, so processing time
        // adds no drift.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime);
        std::this_thread::sleep_until (next);
    }
}
