/*
 * Runs real threads against one mailbox to show that a reader never gets a snapshot put together
 * from two writes. Each snapshot repeats its sequence number in its lanes and step count, so a
 * torn one betrays itself when the numbers disagree. The threads loop until an atomic flag is set,
 * and the totals are judged after they have been joined.
 */
#include "Patterns/SnapshotMailbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    constexpr int writes = 100000;
    constexpr auto timeOut = std::chrono::seconds (120);

    LaneSnapshot stamped (int32_t sequence)
    {
        LaneSnapshot s;
        // stampOf repeats this conversion before comparing, so a stamp too large for an exact
        // float still matches itself.
        const auto v = (float) sequence;
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
        {
            s.gate[i] = v;
            s.width[i] = v;
            s.pan[i] = v;
            s.pitch[i] = v;
            s.time[i] = v;
            s.grain[i] = v;
        }
        s.stepCount = sequence;
        return s;
    }

    // The sequence number the snapshot carries, or -1 when its values are mixed.
    int32_t stampOf (const LaneSnapshot& s)
    {
        const auto v = (float) s.stepCount;
        for (int i = 0; i < LaneSnapshot::maxSteps; ++i)
            if (s.gate[i] != v || s.width[i] != v || s.pan[i] != v || s.pitch[i] != v || s.time[i] != v
                || s.grain[i] != v)
                return -1;
        return s.stepCount;
    }
}

TEST (SnapshotMailboxStress, ReaderNeverSeesAMixedSnapshotAndSequenceNeverGoesBack)
{
    SnapshotMailbox box;
    // Puts a stamp in the mailbox before the reader starts, as the default snapshot carries none.
    box.write (stamped (0));
    std::atomic<bool> done { false };
    int mixed = 0, wentBack = 0;
    int32_t last = 0;

    std::thread reader ([&]
    {
        while (! done.load (std::memory_order_acquire))
        {
            box.commit();
            const auto stamp = stampOf (box.current());
            mixed += stamp < 0 ? 1 : 0;
            // A mixed snapshot has no usable number, so it is left out of the order check and does
            // not replace last.
            wentBack += stamp >= 0 && stamp < last ? 1 : 0;
            last = stamp >= 0 ? stamp : last;

            const auto latest = stampOf (box.acquireLatest());
            mixed += latest < 0 ? 1 : 0;
        }
        // The flag is set after the final write, so a reader that has seen it can fetch that write
        // with one more commit. This is why last must equal writes at the end.
        box.commit();
        last = stampOf (box.current());
    });

    for (int32_t sequence = 1; sequence <= writes; ++sequence)
        box.write (stamped (sequence));
    done.store (true, std::memory_order_release);
    // The counters are plain ints written by the reader thread, so they may be read here only
    // after the join.
    reader.join();

    EXPECT_EQ (mixed, 0);
    EXPECT_EQ (wentBack, 0);
    EXPECT_EQ (last, writes);
}

TEST (SnapshotMailboxStress, BlockingWriterTryWritingReaderAndObserverStayConsistent)
{
    // A step player's mailbox: the message thread writes (blocking), the audio
    // thread commits, reads and try-writes, and the editor copies the current snapshot.
    SnapshotMailbox box;
    box.write (stamped (0));
    // The observer copies the current snapshot without committing, so a stamped one has to be
    // current before the threads start.
    box.commit();
    std::atomic<bool> done { false };
    std::atomic<int> audioMixed { 0 }, observerMixed { 0 };
    std::atomic<int> audioBlocks { 0 }, tryWritesDone { 0 }, observerCopies { 0 };

    std::thread audio ([&]
    {
        int32_t sequence = 1 << 30; // apart from the message thread's stamps
        while (! done.load (std::memory_order_acquire))
        {
            box.commit();
            if (stampOf (box.current()) < 0)
                audioMixed.fetch_add (1);
            // The number advances only when the write went through; a refused one is tried again
            // with the same stamp in the next round.
            if (box.tryWrite (stamped (sequence)))
            {
                ++sequence;
                tryWritesDone.fetch_add (1, std::memory_order_release);
            }
            audioBlocks.fetch_add (1, std::memory_order_release);
        }
    });

    std::thread observer ([&]
    {
        while (! done.load (std::memory_order_acquire))
        {
            if (stampOf (box.copyCurrent()) < 0)
                observerMixed.fetch_add (1);
            observerCopies.fetch_add (1, std::memory_order_release);
        }
    });

    // The three sides must each have run often enough, interleaved with the
    // blocking writes; a loaded machine may take long to get there.
    auto allSidesRan = [&]
    {
        return tryWritesDone.load (std::memory_order_acquire) >= 100 && audioBlocks.load (std::memory_order_acquire) >= 1000
            && observerCopies.load (std::memory_order_acquire) >= 1000;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeOut;
    int32_t sequence = 1;
    // Makes at least 100000 writes, then carries on until the other threads have reached their
    // minimum counts or the deadline passes.
    for (; sequence <= writes || (! allSidesRan() && std::chrono::steady_clock::now() < deadline); ++sequence)
        box.write (stamped (sequence));
    done.store (true, std::memory_order_release);
    audio.join();
    observer.join();

    EXPECT_EQ (audioMixed.load(), 0);
    EXPECT_EQ (observerMixed.load(), 0);
    // Sequence ends one past the last write, hence the subtraction.
    EXPECT_TRUE (allSidesRan()) << "timed out after " << sequence - 1 << " writes: " << tryWritesDone.load()
                                << " try-writes, " << audioBlocks.load() << " audio blocks, " << observerCopies.load()
                                << " observer copies";
}
