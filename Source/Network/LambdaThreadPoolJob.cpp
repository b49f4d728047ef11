/*
 * Runs one request body on a pool thread and turns the pool's stop signal into a cancel of the
 * shared request state.
 */
#include "Network/LambdaThreadPoolJob.h"

NetworkJobCancelListener::NetworkJobCancelListener (std::shared_ptr<NetworkRequestState> requestState)
    : state (std::move (requestState))
{
}

void NetworkJobCancelListener::exitSignalSent()
{
    state->cancel();
}

LambdaThreadPoolJob::LambdaThreadPoolJob (Body jobBody, std::shared_ptr<NetworkRequestState> requestState)
    : juce::ThreadPoolJob ("EditorComponent Network Request"),
      body (std::move (jobBody)),
      state (std::move (requestState)),
      cancelListener (state)
{
    addListener (&cancelListener);
}

LambdaThreadPoolJob::~LambdaThreadPoolJob()
{
    // The listener is a member, so it must be unregistered before it is destroyed.
    removeListener (&cancelListener);
}

juce::ThreadPoolJob::JobStatus LambdaThreadPoolJob::runJob()
{
    if (! shouldExit() && body)
        body (state);

    // Reported for a skipped body too.
    return jobHasFinished;
}
