/*
 * Runs a job on a low-priority thread: request() raises a flag and wakes run(), which lowers the
 * flag before it calls work().
 */
#include "Shared/RequestedWorkThread.h"

RequestedWorkThread::RequestedWorkThread (const juce::String& name)
    : juce::Thread (name)
{
}

RequestedWorkThread::~RequestedWorkThread()
{
    jassert (! isThreadRunning()); // a derived class must call stopWork()
}

void RequestedWorkThread::request()
{
    requested.store (true);

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);

    notify();
}

void RequestedWorkThread::stopWork()
{
    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void RequestedWorkThread::run()
{
    while (! threadShouldExit())
    {
        if (! requested.exchange (false))
        {
            // A notify() sent just before this wait stays signalled, so the request isn't slept
            // through.
            wait (-1);
            continue;
        }

        work();
    }
}
