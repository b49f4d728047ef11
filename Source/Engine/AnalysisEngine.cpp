/*
 * Gathers the newest 8192 stereo samples in a working ring and hands snapshots of it to one reader
 * through three buffers. On the audio side feed stores a block, then at intervals publish copies
 * the ring into a buffer that is neither current nor locked and makes it the current one.
 * readLatest locks the current buffer, copies from its end and accepts the copy if changeCounter
 * stood still meanwhile. That counter rises when a captured block starts and when a snapshot is
 * out; reset sets it back to zero.
 */
#include "Engine/AnalysisEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
    // Divisible by every publication interval (1..8), so wrapping the block
    // counter keeps the publication cadence.
    constexpr int publicationCounterWrap = 840;
    constexpr int readAttempts = 3;

    float captureSample (float value) noexcept
    {
        return std::isfinite (value) ? std::clamp (value, -1.0f, 1.0f) : 0.0f;
    }
}

AnalysisEngine::AnalysisEngine() noexcept = default;

void AnalysisEngine::prepare (double newSampleRate) noexcept
{
    // Written as a negated range test so that a NaN rate is refused too.
    if (! (newSampleRate >= 1000.0 && newSampleRate <= 384000.0))
        return;

    sampleRate.store (newSampleRate, std::memory_order_release);
    reset();
}

void AnalysisEngine::reset() noexcept
{
    working.writeIndex = 0;
    working.filled = 0;

    // Published like any other capture, so a reader holding a buffer is never
    // written under.
    publish();
    // Zeroed after publish, which raises it; readLatest takes a count below its last one as a
    // restart.
    changeCounter.store (0, std::memory_order_release);
    publicationCounter = 0;
    resetRequest.store (false, std::memory_order_release);
}

int AnalysisEngine::publicationInterval (int numSamples) const noexcept
{
    // At 48000 Hz, blocks of 512 give 93 a second, 93 / 60 rounds up to 2 and every second block
    // is published; blocks of 64 give 750, then 13, held to 8. numSamples must be above zero,
    // which feed checks first.
    const int blocksPerSecond = std::max (1, (int) (getSampleRate() / numSamples));
    return std::clamp ((int) std::ceil (blocksPerSecond / 60.0), 1, 8);
}

void AnalysisEngine::feed (const juce::AudioBuffer<float>& buffer) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    if (numSamples <= 0 || numChannels <= 0)
        return;

    // Taken before the capture switch is tested, so a request is honoured while capture is off;
    // the exchange reads and clears it in one step.
    if (resetRequest.exchange (false, std::memory_order_acq_rel))
    {
        changeCounter.fetch_add (1, std::memory_order_acq_rel);
        working.writeIndex = 0;
        working.filled = 0;
        changeCounter.fetch_add (1, std::memory_order_acq_rel);
    }

    if (! isStereoCaptureEnabled())
        return;

    // Raised before the ring changes: a reader that took its count earlier finds another one after
    // its copy and drops it.
    changeCounter.fetch_add (1, std::memory_order_acq_rel);

    const float* left = buffer.getReadPointer (0);
    const float* right = buffer.getReadPointer (numChannels > 1 ? 1 : 0);
    int writeIndex = working.writeIndex;

    for (int i = 0; i < numSamples; ++i)
    {
        working.left[(size_t) writeIndex] = captureSample (left[i]);
        working.right[(size_t) writeIndex] = captureSample (right[i]);
        writeIndex = (writeIndex + 1) % ringSize;
    }

    working.writeIndex = writeIndex;
    working.filled = std::min (working.filled + numSamples, ringSize);

    if (publicationCounter % publicationInterval (numSamples) == 0)
        publish();

    publicationCounter = (publicationCounter + 1) % publicationCounterWrap;
}

void AnalysisEngine::publish() noexcept
{
    // Three buffers leave one free whatever the reader holds: with 1 published and 2 locked, the
    // target moves from 2 to 0. The default sequentially consistent order matters here, since the
    // writer must see the lock or the reader the new index.
    int target = (publishedIndex.load() + 1) % 3;

    if (target == lockedIndex.load())
        target = (target + 1) % 3;

    // Only the filled samples before the write position are ever read, so
    // only they are copied: a reset copies none.
    auto& capture = published[(size_t) target];
    capture.writeIndex = working.writeIndex;
    capture.filled = working.filled;

    const auto copySpan = [&capture, this] (int from, int count)
    {
        std::copy_n (working.left.begin() + from, count, capture.left.begin() + from);
        std::copy_n (working.right.begin() + from, count, capture.right.begin() + from);
    };

    // With writeIndex 100 and 300 samples filled, start is 7992: 200 samples go from there to the
    // ring's end and 100 from index 0.
    const int filled = std::clamp (working.filled, 0, ringSize);
    const int start = (working.writeIndex - filled + ringSize) % ringSize;
    const int firstSpan = std::min (filled, ringSize - start);
    copySpan (start, firstSpan);
    copySpan (0, filled - firstSpan);

    publishedIndex.store (target);
    changeCounter.fetch_add (1, std::memory_order_acq_rel);
}

int AnalysisEngine::displayWindow (double processorSampleRate) noexcept
{
    if (! (processorSampleRate > 0.0) || ! std::isfinite (processorSampleRate))
        return 2048;

    // 48000 Hz gives 3600 samples; 192000 Hz would give 14400 and is held to 8192.
    return std::clamp ((int) (0.075 * processorSampleRate), 512, ringSize);
}

int AnalysisEngine::readLatest (float* left, float* right, int wanted, int& lastSeenChange) noexcept
{
    if (left == nullptr || right == nullptr || wanted < minimumRead)
        return 0;

    // Lock the published buffer; if a publication moved it meanwhile the writer
    // may not have seen the lock, so lock the new one instead.
    int locked = -1;

    for (int attempt = 0; attempt < readAttempts && locked < 0; ++attempt)
    {
        const int candidate = publishedIndex.load();
        lockedIndex.store (candidate);

        if (publishedIndex.load() == candidate)
            locked = candidate;
    }

    int copied = 0;

    if (locked >= 0)
    {
        const int change = changeCounter.load (std::memory_order_acquire);

        if (change < lastSeenChange)
            lastSeenChange = -1;

        if (change != lastSeenChange)
        {
            const Capture& capture = published[(size_t) locked];
            const int filled = std::clamp (capture.filled, 0, ringSize);
            const int writeIndex = std::clamp (capture.writeIndex, 0, ringSize - 1);
            const int count = std::min (std::min (wanted, ringSize), filled);

            if (count >= minimumRead)
            {
                int index = (writeIndex - count + ringSize) % ringSize;

                for (int i = 0; i < count; ++i)
                {
                    left[i] = capture.left[(size_t) index];
                    right[i] = capture.right[(size_t) index];
                    index = (index + 1) % ringSize;
                }

                // A read-modify-write that changes nothing: its release half keeps
                // the copy above ahead of the check, which a plain load after a
                // fence also does but ThreadSanitizer cannot follow.
                if (changeCounter.fetch_add (0, std::memory_order_acq_rel) == change)
                {
                    // Remembered for an accepted copy alone, so a dropped one is tried again. left
                    // and right may already be overwritten when 0 is returned.
                    lastSeenChange = change;
                    copied = count;
                }
            }
        }
    }

    lockedIndex.store (-1);
    return copied;
}
