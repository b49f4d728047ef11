#include "AllocationCounter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <memory>
#include <vector>

// The allocation checks are only as good as the counter: it must see operator
// new and malloc, and only on the armed thread.
TEST (AllocationCounter, SeesAllocationsOnTheArmedThreadOnly)
{
    AllocationCounter::arm();
    auto p = std::make_unique<int> (3);
    std::vector<float> v (100);
    EXPECT_GE (AllocationCounter::disarm(), 2u);

    AllocationCounter::arm();
    const auto sum = *p + (int) v.size();
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
    EXPECT_EQ (sum, 103);
}

// JUCE's buffers and the C library allocate with malloc and its relatives,
// never through operator new: the counter sees those too.
TEST (AllocationCounter, SeesMallocAndJuceBuffers)
{
    // Called through volatile pointers, so that the compiler cannot drop a
    // pair of malloc and free.
    void* (*volatile allocate) (std::size_t) = std::malloc;
    void* (*volatile allocateZeroed) (std::size_t, std::size_t) = std::calloc;
    void* (*volatile reallocate) (void*, std::size_t) = std::realloc;
    void* (*volatile allocateAligned) (std::size_t, std::size_t) = std::aligned_alloc;

    const auto count = [] (auto&& action)
    {
        AllocationCounter::arm();
        action();
        return AllocationCounter::disarm();
    };

    void* p = nullptr;
    EXPECT_EQ (count ([&] { p = allocate (100); }), 1u) << "malloc";
    EXPECT_GE (count ([&] { p = reallocate (p, 10000); }), 1u) << "realloc";
    std::free (p);
    EXPECT_EQ (count ([&] { std::free (allocateZeroed (10, 10)); }), 1u) << "calloc";
    EXPECT_EQ (count ([&] { std::free (allocateAligned (64, 256)); }), 1u) << "aligned_alloc";
    EXPECT_EQ (count ([&] { if (posix_memalign (&p, 64, 256) == 0) std::free (p); }), 1u) << "posix_memalign";
    EXPECT_GE (count ([] { std::free (::strdup ("a text the C library copies")); }), 1u) << "strdup";

    // The blocks' addresses escape, so that their allocations stay too.
    float* volatile escaped = nullptr;
    EXPECT_GE (count ([&] { juce::HeapBlock<float> block (512); escaped = block.get(); }), 1u) << "juce::HeapBlock";
    EXPECT_GE (count ([&] { juce::HeapBlock<float> block (512, true); escaped = block.get(); }), 1u) << "juce::HeapBlock, cleared";
    juce::AudioBuffer<float> buffer;
    EXPECT_GE (count ([&] { buffer.setSize (2, 4096); }), 1u) << "juce::AudioBuffer";
    EXPECT_EQ (count ([&] { buffer.setSize (2, 1024, false, false, true); }), 0u) << "shrinking within the allocation";
}
