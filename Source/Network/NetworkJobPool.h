#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// The thread pool of one editor's network jobs (JUCE's default pool: one thread
// per logical processor), started with the first job, so that an editor that
// asks for nothing neither starts nor stops threads as it opens and closes.
// Closing it never waits longer than asked, whatever
// the network does: opening a connection cannot be interrupted, so jobs still
// running then are left to end on their own threads, detached from the owner
// (a job holds nothing of it), and a process-wide thread destroys the pool once
// they have ended.
class NetworkJobPool
{
public:
    // How long an editor that closes waits for its jobs before it leaves them
    // behind: not at all. A job holds nothing of the editor, and the one it
    // runs (the update check) spends its first tenth of a second or more in
    // opening a connection, which no cancel reaches: waiting for it would only
    // hold up every close made while a check is under way.
    static constexpr int closeWaitMs = 0;

    NetworkJobPool();

    // Closes without waiting, when close has not been called.
    ~NetworkJobPool();

    // The pool deletes the job once it has finished. After close the job is
    // deleted at once without running.
    void addJob (std::unique_ptr<juce::ThreadPoolJob> job);

    // True until close; a job tests it before it starts its work, so a job of
    // an owner that has gone does not begin.
    std::shared_ptr<const std::atomic<bool>> getOpenFlag() const { return open; }

    // Removes the jobs that have not started, tells the running ones to stop
    // and waits up to waitMs for them. The pool, with any jobs still running,
    // is then handed to the retirement thread, which stops its threads.
    void close (int waitMs);

    // Jobs queued or running in this pool (0 after close).
    int getNumJobs() const;

    // Closed pools not destroyed yet, process-wide.
    static int getNumRetiredPools();

    // Waits until every retired pool has been destroyed; false on time-out.
    static bool waitForRetiredPools (int timeoutMs);

private:
    std::unique_ptr<juce::ThreadPool> pool;
    std::shared_ptr<std::atomic<bool>> open;

    JUCE_DECLARE_NON_COPYABLE (NetworkJobPool)
};

// Runs work on the pool as one cancellable request: a new request state is
// registered process-wide and set as currentNetworkRequest while work runs.
// Nothing happens when work is empty. Work is skipped when the pool has been
// closed before the job starts. Called on the message thread.
void runNetworkJob (NetworkJobPool& pool, std::function<void()> work);
