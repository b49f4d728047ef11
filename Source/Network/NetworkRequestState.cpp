/*
 * Lets one thread cancel a request while another reads its stream.
 */
#include "Network/NetworkRequestState.h"

thread_local NetworkRequestState* currentNetworkRequest = nullptr;

void NetworkRequestState::cancel()
{
    // Set before the lock is taken, so a reader with no stream published yet still finds it.
    cancelled = true;

    const juce::ScopedLock guard (lock);
    if (activeStream != nullptr)
        activeStream->cancel();
}

ScopedActiveStream::ScopedActiveStream (NetworkRequestState* requestState, juce::WebInputStream* stream)
    : state (requestState)
{
    if (state != nullptr)
    {
        const juce::ScopedLock guard (state->lock);
        state->activeStream = stream;
    }
}

ScopedActiveStream::~ScopedActiveStream()
{
    if (state != nullptr)
    {
        // Waits for a cancel that is using the stream.
        const juce::ScopedLock guard (state->lock);
        state->activeStream = nullptr;
    }
}
