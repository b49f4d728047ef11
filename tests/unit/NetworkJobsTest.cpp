/*
 * Runs network work on pools and checks how it is cancelled, mostly by starting a lambda with
 * runNetworkJob, waiting until it reports that it runs, cancelling it and reading what it
 * recorded. Request states are entered in a process-wide registry, and work finds its own through
 * currentNetworkRequest and polls the cancelled flag. The lambdas capture the test's locals by
 * reference, so a case that expects a job to outlive close() waits for the retired pools before
 * those locals go. The last cases read response bodies from in-memory streams to check the size
 * limit and cancellation.
 */
#include "Network/LambdaThreadPoolJob.h"
#include "Network/NetworkJobPool.h"
#include "Network/NetworkRequestRegistry.h"
#include "Network/ResponseBody.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
    // Polls every 2 ms and returns true as soon as the condition holds. It is called both on the
    // test's thread and inside jobs, so a condition should read only atomics or state that is
    // otherwise synchronised.
    bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            // The condition is asked once more after the deadline, so a change that came between
            // the loop's check and the clock reading still counts.
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return condition();
            juce::Thread::sleep (2);
        }
        return true;
    }

    // Hands out at most pieceBytes per read, like a network stream.
    class PiecewiseStream : public juce::InputStream
    {
    public:
        PiecewiseStream (juce::int64 totalBytes, int pieceBytesToUse) : total (totalBytes), pieceBytes (pieceBytesToUse) {}

        // -1 is JUCE's answer for an unknown length: the reader cannot size the body in advance.
        juce::int64 getTotalLength() override { return -1; }
        bool isExhausted() override { return position >= total; }
        juce::int64 getPosition() override { return position; }
        bool setPosition (juce::int64) override { return false; }

        // Returns the smallest of the caller's room, the piece size and what is left. With 1000
        // bytes in pieces of 300 and a larger buffer, the reads give 300, 300, 300, 100 and then
        // 0.
        int read (void* destination, int maxBytes) override
        {
            const auto n = (int) juce::jmin ((juce::int64) juce::jmin (maxBytes, pieceBytes), total - position);
            std::fill_n (static_cast<char*> (destination), n, 'a');
            position += n;
            ++numReads;
            return n;
        }

        juce::int64 total;
        int pieceBytes;
        // Read directly by the tests, together with numReads, to see how far the reader went.
        juce::int64 position = 0;
        int numReads = 0;
    };

    struct NetworkJobs : public ::testing::Test
    {
        // The registry is process-wide: start every case with it empty.
        void SetUp() override { cancelAllNetworkRequests(); }
    };
}

TEST_F (NetworkJobs, RegistryCancelsEveryLiveRequestAndForgetsThem)
{
    auto first = std::make_shared<NetworkRequestState>();
    auto second = std::make_shared<NetworkRequestState>();
    registerNetworkRequest (first);
    registerNetworkRequest (second);

    {
        // The only owner goes out of scope here, which leaves an entry in the registry without a
        // live request.
        auto finished = std::make_shared<NetworkRequestState>();
        registerNetworkRequest (finished);
    }
    // Two live requests and the expired one, which stays counted until something else is
    // registered.
    EXPECT_EQ (getNumRegisteredNetworkRequests(), 3);

    // A registration prunes the expired entry.
    auto third = std::make_shared<NetworkRequestState>();
    registerNetworkRequest (third);
    // Three entries, less the expired one, plus the new one.
    EXPECT_EQ (getNumRegisteredNetworkRequests(), 3);

    cancelAllNetworkRequests();
    EXPECT_EQ (getNumRegisteredNetworkRequests(), 0);
    EXPECT_TRUE (first->cancelled && second->cancelled && third->cancelled);

    // Nothing live, nothing registered: nothing happens.
    auto later = std::make_shared<NetworkRequestState>();
    cancelAllNetworkRequests();
    EXPECT_FALSE (later->cancelled);
    EXPECT_EQ (getNumRegisteredNetworkRequests(), 0);
}

TEST_F (NetworkJobs, JobToldToStopBeforeItBeginsSkipsItsBody)
{
    auto state = std::make_shared<NetworkRequestState>();
    bool ran = false;
    LambdaThreadPoolJob job ([&] (const auto&) { ran = true; }, state);

    EXPECT_EQ (job.getJobName(), "EditorComponent Network Request");

    // The stop signal has to reach the request state, since that is what running work polls.
    // runJob still reports the job as finished, so that a pool would drop it and not run it again.
    job.signalJobShouldExit();
    EXPECT_TRUE (state->cancelled);
    EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_FALSE (ran);
}

TEST_F (NetworkJobs, JobRunsItsBodyOnceWithItsState)
{
    auto state = std::make_shared<NetworkRequestState>();
    int runs = 0;
    const NetworkRequestState* seen = nullptr;
    LambdaThreadPoolJob job ([&] (const std::shared_ptr<NetworkRequestState>& s) { ++runs; seen = s.get(); }, state);

    EXPECT_EQ (job.runJob(), juce::ThreadPoolJob::jobHasFinished);
    EXPECT_EQ (runs, 1);
    EXPECT_EQ (seen, state.get());
    EXPECT_FALSE (state->cancelled);
}

TEST_F (NetworkJobs, EmptyWorkStartsNothing)
{
    NetworkJobPool pool;
    // An empty function must leave neither a job nor a registry entry behind.
    runNetworkJob (pool, {});
    EXPECT_EQ (pool.getNumJobs(), 0);
    EXPECT_EQ (getNumRegisteredNetworkRequests(), 0);
}

TEST_F (NetworkJobs, WorkSeesItsRegisteredRequest)
{
    NetworkJobPool pool;
    std::atomic<bool> done { false };
    std::atomic<NetworkRequestState*> seen { nullptr };
    std::atomic<bool> cancelledSeen { false };
    juce::WaitableEvent cancelledNow;

    runNetworkJob (pool, [&]
    {
        // The test's thread only compares this pointer with null and never follows it, so it does
        // not matter how long the request lives.
        seen = currentNetworkRequest;
        // Holds the job until the test has cancelled, so that the flag is read after the cancel
        // and not before it.
        cancelledNow.wait (5000);
        cancelledSeen = currentNetworkRequest->cancelled.load();
        done = true;
    });

    // Checked without waiting: the request must be registered by the time runNetworkJob returns,
    // not when a pool thread picks the job up. The job cannot have ended yet, as it waits for the
    // event.
    EXPECT_EQ (getNumRegisteredNetworkRequests(), 1);
    ASSERT_TRUE (waitFor ([&] { return seen.load() != nullptr; }));

    cancelAllNetworkRequests();
    cancelledNow.signal();
    ASSERT_TRUE (waitFor ([&] { return done.load(); }));
    EXPECT_TRUE (cancelledSeen);

    // Outside a job there is no current request.
    EXPECT_EQ (currentNetworkRequest, nullptr);
    pool.close (NetworkJobPool::closeWaitMs);
}

TEST_F (NetworkJobs, ClosingAnyPoolCancelsTheRequestsOfEveryPool)
{
    // Two editors of two plug-in instances, each with a request in flight.
    NetworkJobPool first, second;
    std::atomic<int> cancelledCount { 0 };
    std::atomic<int> started { 0 };

    const auto work = [&]
    {
        ++started;
        // The wait gives up after five seconds, so a cancel that never comes fails the test
        // instead of hanging it. The flag is therefore read again before the job is counted as
        // cancelled.
        waitFor ([] { return currentNetworkRequest->cancelled.load(); });
        if (currentNetworkRequest->cancelled)
            ++cancelledCount;
    };

    runNetworkJob (first, work);
    runNetworkJob (second, work);
    ASSERT_TRUE (waitFor ([&] { return started == 2; }));

    // What the first editor's teardown does.
    cancelAllNetworkRequests();
    first.close (NetworkJobPool::closeWaitMs);

    // The second pool is still open here, so its job can only have been cancelled through the
    // shared registry.
    ASSERT_TRUE (waitFor ([&] { return cancelledCount == 2; }));
    second.close (NetworkJobPool::closeWaitMs);
    EXPECT_EQ (second.getNumJobs(), 0);
}

TEST_F (NetworkJobs, CloseTellsRunningJobsToStop)
{
    NetworkJobPool pool;
    std::atomic<bool> started { false }, sawCancel { false };

    runNetworkJob (pool, [&]
    {
        started = true;
        sawCancel = waitFor ([] { return currentNetworkRequest->cancelled.load(); });
    });

    // Closing before the job has started could drop it from the queue, and sawCancel would then
    // stay false.
    ASSERT_TRUE (waitFor ([&] { return started.load(); }));
    // No cancelAllNetworkRequests() comes first, so close() itself has to cancel the running job.
    pool.close (NetworkJobPool::closeWaitMs);
    // The job may still be in its 2 ms poll when close() returns. Waiting for the retired pools
    // makes sure that sawCancel has been written before it is read.
    EXPECT_TRUE (NetworkJobPool::waitForRetiredPools (10000));
    EXPECT_TRUE (sawCancel);
}

TEST_F (NetworkJobs, CloseLeavesAJobThatIgnoresItsCancelBehindAtOnce)
{
    // As a connection being opened does, the job goes on for a while after it
    // has been cancelled; an editor that closes must not wait for that.
    NetworkJobPool pool;
    std::atomic<bool> started { false }, ended { false };

    runNetworkJob (pool, [&]
    {
        started = true;
        waitFor ([] { return currentNetworkRequest->cancelled.load(); });
        // Has to last longer than closeWaitMs, or the job could end while close() waits and the
        // check that it has not ended would fail.
        juce::Thread::sleep (300);
        ended = true;
    });

    ASSERT_TRUE (waitFor ([&] { return started.load(); }));
    cancelAllNetworkRequests();
    pool.close (NetworkJobPool::closeWaitMs);
    EXPECT_FALSE (ended);
    // The closed pool counts no jobs although one still runs; that one is now waited for through
    // the retired pools.
    EXPECT_EQ (pool.getNumJobs(), 0);

    EXPECT_TRUE (NetworkJobPool::waitForRetiredPools (10000));
    EXPECT_TRUE (ended);
}

TEST_F (NetworkJobs, CloseNeverWaitsOnJobsThatCannotBeInterruptedAndSkipsJobsNotStarted)
{
    // Every thread of the pool is busy with work that ignores cancellation, as
    // a connection being opened does; one more job waits in the queue.
    juce::WaitableEvent release { true };
    std::atomic<int> started { 0 }, ended { 0 };
    std::atomic<bool> queuedRan { false };
    // Must match the pool's number of threads: with fewer threads the started count would never
    // get there, and with more the extra job would run instead of queueing.
    const auto numThreads = juce::SystemStats::getNumCpus();

    {
        NetworkJobPool pool;

        for (int i = 0; i < numThreads; ++i)
            runNetworkJob (pool, [&] { ++started; release.wait (20000); ++ended; });

        runNetworkJob (pool, [&] { queuedRan = true; });
        ASSERT_TRUE (waitFor ([&] { return started == numThreads; }));

        const auto begin = juce::Time::getMillisecondCounterHiRes();
        cancelAllNetworkRequests();
        pool.close (NetworkJobPool::closeWaitMs);
        const auto elapsed = juce::Time::getMillisecondCounterHiRes() - begin;

        EXPECT_LT (elapsed, 1000.0);
        // The blocked jobs use up the whole wait, so close() takes at least closeWaitMs; 5 ms are
        // allowed for timer inaccuracy.
        EXPECT_GE (elapsed, (double) NetworkJobPool::closeWaitMs - 5.0);
        EXPECT_EQ (pool.getNumJobs(), 0);
        EXPECT_EQ (NetworkJobPool::getNumRetiredPools(), 1);

        // A closed pool takes no more work.
        runNetworkJob (pool, [&] { queuedRan = true; });
    }

    // Signalled only after the pool object is gone, which shows that its jobs outlive it. The
    // event and the counters are declared outside the inner scope for that reason.
    release.signal();
    EXPECT_TRUE (NetworkJobPool::waitForRetiredPools (10000));
    EXPECT_EQ (ended.load(), numThreads);
    EXPECT_FALSE (queuedRan);
}

TEST_F (NetworkJobs, APoolStartsItsThreadsWithItsFirstJob)
{
    // Threads of the process, from Linux's own list.
    const auto countThreads = []
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    };

    // Threads of pools retired by earlier cases could end between the two counts and hide newly
    // started ones.
    ASSERT_TRUE (NetworkJobPool::waitForRetiredPools (10000));
    const auto before = countThreads();
    NetworkJobPool pool;
    EXPECT_LE (countThreads(), before);

    std::atomic<bool> ran { false };
    runNetworkJob (pool, [&] { ran = true; });
    EXPECT_TRUE (waitFor ([&] { return ran.load(); }));
    pool.close (NetworkJobPool::closeWaitMs);
}

TEST_F (NetworkJobs, ClosingAnIdlePoolIsQuick)
{
    const auto begin = juce::Time::getMillisecondCounterHiRes();
    {
        NetworkJobPool pool;
        pool.close (NetworkJobPool::closeWaitMs);
    }
    // Well inside the editor's one-second promise even on a loaded two-core
    // machine, where starting and joining the pool's threads alone can take
    // a few hundred milliseconds.
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - begin, 900.0);
    // With no job running, nothing is left to hand over, so the pool ends within close() or its
    // destructor.
    EXPECT_EQ (NetworkJobPool::getNumRetiredPools(), 0);
}

TEST (ResponseBody, ReadsEverythingBelowTheLimit)
{
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows it.
    const juce::String text = juce::CharPointer_UTF8 ("{\"name\": \"Gr\xc3\xbc\xc3\x9f" "e\"}");
    juce::MemoryInputStream stream (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    EXPECT_EQ (readResponseBody (stream, nullptr), text);
}

TEST (ResponseBody, StopsNearOneMebibyte)
{
    for (const int piece : { 8192, 5000, 1 << 20, 3 })
    {
        PiecewiseStream stream (3 * 1024 * 1024, piece);
        const auto body = readResponseBody (stream, nullptr);
        const auto size = (juce::int64) body.getNumBytesAsUTF8();

        // Reading stops after the read that reaches the limit, so the body may pass it by less
        // than one read piece. The stream is all one-byte characters, so the size of the text
        // equals the bytes read.
        EXPECT_GE (size, responseBodyLimitBytes) << piece;
        EXPECT_LT (size, responseBodyLimitBytes + responseReadPieceBytes) << piece;
        EXPECT_EQ (stream.position, size) << piece;
    }
}

TEST (ResponseBody, CancelledRequestReadsNoFurther)
{
    NetworkRequestState state;
    state.cancelled = true;
    PiecewiseStream stream (1000, 100);

    EXPECT_TRUE (readResponseBody (stream, &state).isEmpty());
    // The flag is looked at before the first read, not only between reads.
    EXPECT_EQ (stream.numReads, 0);
}
