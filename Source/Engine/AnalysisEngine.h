#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// Captures the most recent processed left and right samples for the stereo
// display. The audio thread writes working rings and publishes whole copies
// through three buffers, about 60 times a second; one reader (the display, on
// the message thread) copies the newest published buffer without locking.
//
// Reader hand-over: the reader marks the published buffer as locked and then
// checks that it is still the published one; the writer never fills the
// published buffer nor the locked one, so an accepted copy is never torn.
class AnalysisEngine
{
public:
    static constexpr int ringSize = 8192;
    static constexpr int minimumRead = 4;

    AnalysisEngine() noexcept;

    AnalysisEngine (const AnalysisEngine&) = delete;
    AnalysisEngine& operator= (const AnalysisEngine&) = delete;

    // Stores the rate and empties the capture, for rates of 1 kHz..384 kHz
    // (others are ignored). Not concurrent with feed.
    void prepare (double newSampleRate) noexcept;

    // Empties the working rings and publishes an empty capture.
    void reset() noexcept;

    // Audio thread: empties the capture at the next fed block (transport start or stop).
    void requestReset() noexcept { resetRequest.store (true, std::memory_order_release); }

    // Audio thread: captures channel 0 as left and channel 1 (or 0 for mono)
    // as right, clamped to -1..1.
    void feed (const juce::AudioBuffer<float>& buffer) noexcept;

    void setStereoCaptureEnabled (bool enabled) noexcept { captureEnabled.store (enabled, std::memory_order_release); }
    bool isStereoCaptureEnabled() const noexcept { return captureEnabled.load (std::memory_order_acquire); }

    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_acquire); }
    int getChangeCount() const noexcept { return changeCounter.load (std::memory_order_acquire); }
    int getPublishedIndex() const noexcept { return publishedIndex.load (std::memory_order_acquire); }

    // The number of samples the display asks for at a processor sample rate:
    // 75 ms, within 512..8192, or 2048 without a rate.
    static int displayWindow (double processorSampleRate) noexcept;

    // Reader (one thread only): copies the newest up to `wanted` samples that
    // precede the published write position into left and right, oldest first.
    // lastSeenChange carries the change count of the previous accepted copy
    // (start with -1). Returns the number of samples copied; 0 when nothing
    // changed since, fewer than four samples are available, or a block ran
    // during the copy (the next call tries again).
    int readLatest (float* left, float* right, int wanted, int& lastSeenChange) noexcept;

private:
    // The rings are never cleared: only the `filled` samples before writeIndex
    // are ever published or read, so their 256 KiB are touched only as audio
    // fills them.
    struct Capture
    {
        std::array<float, ringSize> left;
        std::array<float, ringSize> right;
        int writeIndex = 0;
        int filled = 0;
    };

    void publish() noexcept;
    int publicationInterval (int numSamples) const noexcept;

    std::atomic<bool> resetRequest { false };
    Capture working;
    std::array<Capture, 3> published;
    std::atomic<int> publishedIndex { 0 };
    std::atomic<int> lockedIndex { -1 };
    std::atomic<int> changeCounter { 0 };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<bool> captureEnabled { true };
    int publicationCounter = 0;
};
