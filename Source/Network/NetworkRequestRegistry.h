#pragma once

#include "Network/NetworkRequestState.h"

#include <memory>

// The process-wide list of network requests in flight, shared by every editor
// of every plug-in instance in the process, so that closing any editor stops
// them all. It holds the requests weakly: a finished request's entry goes at
// the next registration. Called on the message thread; a mutex serialises
// editors that call at the same time.

void registerNetworkRequest (const std::shared_ptr<NetworkRequestState>& state);

// Cancels every live request and empties the registry. The registry's mutex is
// released before any request's own lock is taken.
void cancelAllNetworkRequests();

// Entries held now, live or expired.
int getNumRegisteredNetworkRequests();
