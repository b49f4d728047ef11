#pragma once

#include "Network/NetworkRequestState.h"

#include <functional>
#include <memory>

// Cancels its request when the pool tells the job to stop (for instance when
// the pool's jobs are removed with interruption).
class NetworkJobCancelListener : public juce::Thread::Listener
{
public:
    explicit NetworkJobCancelListener (std::shared_ptr<NetworkRequestState> state);

    void exitSignalSent() override;

private:
    std::shared_ptr<NetworkRequestState> state;
};

// One network request as a pool job: runs its body once with the request's
// state, unless it was told to stop before it began.
class LambdaThreadPoolJob : public juce::ThreadPoolJob
{
public:
    using Body = std::function<void (const std::shared_ptr<NetworkRequestState>&)>;

    LambdaThreadPoolJob (Body body, std::shared_ptr<NetworkRequestState> state);
    ~LambdaThreadPoolJob() override;

    JobStatus runJob() override;

private:
    Body body;
    std::shared_ptr<NetworkRequestState> state;
    NetworkJobCancelListener cancelListener;
};
