#include "Engine/AnalysisEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockSize = 64;
    constexpr int valueSteps = 1 << 20;

    // What a run must have seen to mean anything, and how long it may take to
    // see it on a loaded machine or under a sanitizer.
    constexpr long wantedAccepted = 200;
    constexpr long wantedBlocks = 2000;
    constexpr auto timeOut = std::chrono::seconds (120);

    // Every sample of block b holds (b mod 2^20) / 2^20 on the left and its
    // negation on the right, so any consistent capture is a run of whole
    // blocks numbered one after another.
    float blockValue (int block)
    {
        return (float) (block % valueSteps) / (float) valueSteps;
    }

    // Empty when the copy is consistent, else a description of the first fault.
    std::string checkCopy (const float* left, const float* right, int count)
    {
        int runLength = 0;
        bool firstRun = true;

        for (int i = 0; i < count; ++i)
        {
            if (right[i] != -left[i])
                return "left and right differ at " + std::to_string (i);

            if (i > 0 && left[i] != left[i - 1])
            {
                const int previous = (int) (left[i - 1] * valueSteps);
                const int current = (int) (left[i] * valueSteps);

                if (current != (previous + 1) % valueSteps)
                    return "blocks out of order at " + std::to_string (i);

                if (! firstRun && runLength != blockSize)
                    return "partial block inside the copy at " + std::to_string (i);

                firstRun = false;
                runLength = 0;
            }

            ++runLength;
        }

        return runLength == blockSize || firstRun ? std::string() : "partial newest block";
    }
}

TEST (AnalysisEngineStress, ReaderNeverAcceptsAMixedCopy)
{
    auto engine = std::make_unique<AnalysisEngine>();
    engine->prepare (1000.0); // fewer than 60 blocks a second: every block publishes

    std::atomic<bool> stop { false };
    std::atomic<long> blocksFed { 0 };

    std::thread writer ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);

        for (int block = 0; ! stop.load (std::memory_order_acquire); ++block)
        {
            juce::FloatVectorOperations::fill (buffer.getWritePointer (0), blockValue (block), blockSize);
            juce::FloatVectorOperations::fill (buffer.getWritePointer (1), -blockValue (block), blockSize);
            engine->feed (buffer);
            blocksFed.store (block + 1, std::memory_order_release);
        }
    });

    std::vector<float> left (AnalysisEngine::ringSize);
    std::vector<float> right (AnalysisEngine::ringSize);
    int lastSeen = -1;
    long accepted = 0;
    std::string failure;
    const int wantedSizes[] = { AnalysisEngine::ringSize, 2048, 512, 64, 5 };
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    auto enoughSeen = [&] { return accepted >= wantedAccepted && blocksFed.load (std::memory_order_acquire) >= wantedBlocks; };

    for (int attempt = 0; ! enoughSeen() && failure.empty() && std::chrono::steady_clock::now() < deadline; ++attempt)
    {
        const int count = engine->readLatest (left.data(), right.data(), wantedSizes[attempt % 5], lastSeen);

        if (count > 0)
        {
            ++accepted;
            failure = checkCopy (left.data(), right.data(), count);
        }
    }

    stop.store (true, std::memory_order_release);
    writer.join();

    EXPECT_TRUE (failure.empty()) << failure;
    EXPECT_GE (accepted, wantedAccepted) << "timed out";
    EXPECT_GE (blocksFed.load(), wantedBlocks) << "timed out";
}
