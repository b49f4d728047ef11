#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// What one network request shares with everybody who may stop it: its job
// (when the job's pool tells it to stop) and any editor that closes (through
// the process-wide registry). Shared ownership between the job and its cancel
// listener; the registry holds it weakly.
struct NetworkRequestState
{
    // One-way: nothing resets it. Read by the reading loop without the lock.
    std::atomic<bool> cancelled { false };

    // Guards activeStream.
    juce::CriticalSection lock;

    // The stream whose body is being read now, not owned; null while the
    // connection is still being opened (that cannot be interrupted).
    juce::WebInputStream* activeStream = nullptr;

    // Sets cancelled, then cancels the stream being read, so that a blocked
    // read returns.
    void cancel();
};

// The request of the job that the calling pool thread runs; null outside a job.
extern thread_local NetworkRequestState* currentNetworkRequest;

// Publishes a stream as the request's active stream for the lifetime of this
// object and withdraws it before the stream can be destroyed, so a cancel never
// reaches a stream that is going away (also when reading leaves by an exception).
class ScopedActiveStream
{
public:
    ScopedActiveStream (NetworkRequestState* state, juce::WebInputStream* stream);
    ~ScopedActiveStream();

    ScopedActiveStream (const ScopedActiveStream&) = delete;
    ScopedActiveStream& operator= (const ScopedActiveStream&) = delete;

private:
    NetworkRequestState* state;
};
