#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// A thread that does one job when asked: requests made while the job runs are
// merged into one more run. It starts on the first request. A derived class
// calls stopWork() first in its destructor, so that no run outlives the
// members the job uses; the job itself checks threadShouldExit() where it can
// stop early.
class RequestedWorkThread : protected juce::Thread
{
public:
    explicit RequestedWorkThread (const juce::String& name);
    ~RequestedWorkThread() override;

    // Any thread but the audio thread.
    void request();

protected:
    virtual void work() = 0;

    // Waits without limit for a run under way: the job must stop when asked.
    void stopWork();

private:
    void run() final;

    std::atomic<bool> requested { false };

    JUCE_DECLARE_NON_COPYABLE (RequestedWorkThread)
};
