// A host thread that destroys an instance takes the message manager's lock
// (JUCE's VST3 wrapper does). A lock gained on one thread and given up at once
// must be finished with on the message thread before the next lock is built in
// the same place; before the build patched JUCE's lock, ThreadSanitizer caught
// this test destroying a lock whose event the message thread was still
// signalling in five runs out of six, and a run of the plug-in's tests hung there.

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

// JUCE's own dispatch step. runDispatchLoopUntil sleeps a millisecond whenever the
// queue is empty; this loop takes each lock's message as soon as it is posted,
// which is when the two threads race.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

TEST (MessageManagerLockStress, LocksTakenOneAfterAnotherFromAnotherThreadAllSucceedAndNeverHang)
{
    // As many rounds as fit in the time, so that a slow or busy machine still
    // finishes well within the test's limit.
    constexpr int rounds = 200000;
    const auto stopTaking = std::chrono::steady_clock::now() + std::chrono::seconds (20);
    const juce::ScopedJuceInitialiser_GUI gui;

    std::atomic<bool> done { false };
    std::atomic<int> taken { 0 }, gained { 0 };
    std::thread other ([&]
    {
        int round = 0;
        for (; round < rounds && std::chrono::steady_clock::now() < stopTaking; ++round)
        {
            // Each lock lives at the same place on this thread's stack.
            const juce::MessageManagerLock lock;
            gained.fetch_add (lock.lockWasGained() ? 1 : 0, std::memory_order_relaxed);
        }
        taken.store (round);
        done.store (true, std::memory_order_release);
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (300);
    while (! done.load (std::memory_order_acquire) && std::chrono::steady_clock::now() < deadline)
        juce::dispatchNextMessageOnSystemQueue (true);

    if (! done.load())
    {
        // The other thread is stuck in a lock and cannot be joined.
        ADD_FAILURE() << "the other thread stopped after " << gained.load() << " locks";
        std::abort();
    }
    other.join();
    EXPECT_EQ (gained.load(), taken.load());
    EXPECT_GT (taken.load(), 0);
}
