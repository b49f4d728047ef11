/*
 * Checks that buffers allocated through ZeroPageBuffer occupy no memory until they are written and
 * read as zeros again after a second allocation. The first test drives the allocator directly, the
 * second looks at the recording ring inside PitchEngine. Both count resident pages before they
 * call allZero, because reading the samples can itself bring pages in.
 */
#include "Engine/PitchEngine.h"
#include "Engine/ZeroPageBuffer.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

// Pages of the samples of every channel that the system holds resident.
size_t residentPages (const juce::AudioBuffer<float>& buffer)
{
    const auto page = (std::uintptr_t) sysconf (_SC_PAGESIZE);
    size_t resident = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        // mincore takes only a page-aligned address, so the start is rounded down: with 4096-byte
        // pages, address 4160 becomes 4096.
        const auto start = (std::uintptr_t) buffer.getReadPointer (ch) / page * page;
        const auto end = (std::uintptr_t) (buffer.getReadPointer (ch) + buffer.getNumSamples());
        std::vector<unsigned char> pages ((end - start + page - 1) / page);
        EXPECT_EQ (mincore ((void*) start, end - start, pages.data()), 0);
        for (auto p : pages)
            resident += (p & 1u);
    }
    return resident;
}

bool allZero (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (ch, i) != 0.0f)
                return false;
    return true;
}

void fill (juce::AudioBuffer<float>& buffer, float value)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), value, buffer.getNumSamples());
}
}

TEST (ZeroPageBuffer, HoldsNoPageUntilWrittenAndReadsZerosAgainWhenAllocatedAgain)
{
    Platform::ZeroPages pages;
    juce::AudioBuffer<float> buffer;

    // The second round allocates over a buffer full of 0.25, so stale samples would show up.
    for (int round = 0; round < 2; ++round)
    {
        ZeroPageBuffer::allocate (buffer, pages, 2, 400000);
        ASSERT_EQ (buffer.getNumChannels(), 2);
        ASSERT_EQ (buffer.getNumSamples(), 400000);
        EXPECT_EQ (residentPages (buffer), 0u) << "round " << round;
        EXPECT_TRUE (allZero (buffer)) << "round " << round;
        EXPECT_EQ ((std::uintptr_t) buffer.getReadPointer (1) % 64, 0u);

        fill (buffer, 0.25f);
        // Two channels of 1,600,000 bytes fill about 781 pages of 4 KiB, or 195 of 16 KiB, so the
        // bound holds for either page size.
        EXPECT_GT (residentPages (buffer), 190u);
    }
}

// A lane engine's recording ring is megabytes: preparing the engine must leave
// it unwritten, and a second preparation must start from silence again after
// the first one recorded.
TEST (ZeroPageBuffer, PitchRingStaysUntouchedUntilRecordedAndSilentAfterPreparingAgain)
{
    PitchEngine engine;
    // The ring is fetched anew on each call, so no reference is held across prepare.
    const auto& ring = [&]() -> const juce::AudioBuffer<float>& { return *engine.getRecording().ring; };

    engine.prepare (sampleRate, blockSize, 2);
    EXPECT_EQ (residentPages (ring()), 0u);

    juce::AudioBuffer<float> block (2, blockSize);
    for (int i = 0; i < 100; ++i)
    {
        fill (block, 0.5f);
        engine.process (block, nullptr, 0.0f, 0.0f, 0, 0.5f, 1.0f, 120.0, 4, 4, true, nullptr);
    }
    ASSERT_FALSE (allZero (ring())) << "the test's blocks were not recorded";

    engine.prepare (sampleRate, blockSize, 2);
    EXPECT_EQ (residentPages (ring()), 0u);
    EXPECT_TRUE (allZero (ring()));
}
