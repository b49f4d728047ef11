/*
 * Verifies that audio rendering neither allocates memory nor makes blocking calls. The first test
 * calibrates the wait counter against known blocking and non-blocking primitives, since a zero
 * count means nothing if the counter misses a kind of wait. The fixture tests then apply
 * scenarios, render them and check the totals that the fixture gathers, together with the context
 * of the first failure.
 */
#include "RealtimeScenarioFixture.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <semaphore.h>
#include <shared_mutex>
#include <thread>

//==============================================================================
TEST (LockCounterSelfTest, BlockingCallsOnTheArmedThreadAreCountedTryLocksAreNot)
{
    juce::CriticalSection section;
    std::mutex mutex;
    std::shared_mutex shared;
    std::condition_variable condition;
    juce::WaitableEvent event;
    sem_t semaphore;
    // Starts at 1 so that the single sem_wait below returns at once; nothing posts, so a second
    // wait would hang.
    ASSERT_EQ (sem_init (&semaphore, 0, 1), 0);

    struct Case { const char* name; std::function<void()> action; bool counted; };
    // No other thread takes part, so the locks are uncontended, and the condition variable and
    // event waits end by their timeouts of 50 microseconds and 1 millisecond.
    const Case cases[] = {
        { "juce::CriticalSection::enter", [&] { const juce::ScopedLock lock (section); }, true },
        { "std::mutex::lock", [&] { const std::lock_guard<std::mutex> lock (mutex); }, true },
        { "std::shared_mutex::lock_shared", [&] { const std::shared_lock<std::shared_mutex> lock (shared); }, true },
        { "std::shared_mutex::lock", [&] { const std::unique_lock<std::shared_mutex> lock (shared); }, true },
        { "std::condition_variable::wait_for", [&] { std::unique_lock<std::mutex> lock (mutex); condition.wait_for (lock, std::chrono::microseconds (50)); }, true },
        { "juce::WaitableEvent::wait", [&] { event.wait (1); }, true },
        { "sem_wait", [&] { sem_wait (&semaphore); }, true },
        { "yield", [] { std::this_thread::yield(); }, true },
        { "juce::CriticalSection::tryEnter", [&] { if (section.tryEnter()) section.exit(); }, false },
        { "std::mutex::try_lock", [&] { if (mutex.try_lock()) mutex.unlock(); }, false },
        { "juce::SpinLock::tryEnter", [] { juce::SpinLock spin; if (spin.tryEnter()) spin.exit(); }, false },
        { "atomics", [] { std::atomic<int> a { 0 }; a.exchange (1); a.fetch_add (2); }, false },
    };

    for (const auto& c : cases)
    {
        const auto waits = countWaits (c.action);
        // A lower bound, because one action may wait more than once: the condition variable case
        // also locks its mutex.
        if (c.counted)
            EXPECT_GE (waits, 1u) << c.name;
        else
            EXPECT_EQ (waits, 0u) << c.name;
    }
    sem_destroy (&semaphore);
}

//==============================================================================
class RealtimeSafety : public RealtimeScenarioFixture
{
};

TEST_F (RealtimeSafety, EveryScenarioAndEveryTransitionNeitherAllocatesNorWaits)
{
    for (auto from : allScenarios)
        for (auto to : allScenarios)
        {
            // Pairs are ordered, so A to B and B to A both run; n scenarios give n * (n - 1)
            // transitions.
            if (from == to)
                continue;
            // Kept in a named string because toRawUTF8 points into it and both render calls use
            // that pointer.
            const auto context = juce::String (nameOf (from)) + " -> " + nameOf (to);
            applyScenario (from);
            renderScenario (from, 24, context.toRawUTF8());
            applyScenario (to);
            renderScenario (to, 24, context.toRawUTF8());
        }

    // Checked once after the loop, so a failure reports the sum over all pairs and firstFailure
    // tells where it began.
    EXPECT_EQ (totalAllocations, 0u) << firstFailure;
    EXPECT_EQ (totalWaits, 0u) << firstFailure;
}

TEST_F (RealtimeSafety, TheHeavyScenariosReallyEngageTheirPaths)
{
    // Guards the test above against scenarios that silently do nothing.
    applyScenario (Scenario::pitchUp);
    renderScenario (Scenario::pitchUp, 40, "pitch");
    EXPECT_GT (processor->getBypassLatencySamples(), 0);

    applyScenario (Scenario::liveRandom);
    // Read after the scenario is applied, so only changes made during the render count towards the
    // 10.
    const auto changes = processor->getLiveChangeCount();
    renderScenario (Scenario::liveRandom, 200, "live");
    EXPECT_GE (processor->getLiveChangeCount() - changes, 10);
    EXPECT_TRUE (processor->getSlotBank().isLiveRandomActive (0));

    EXPECT_EQ (totalAllocations, 0u) << firstFailure;
    EXPECT_EQ (totalWaits, 0u) << firstFailure;
}
