#pragma once

#include "Engine/LaneBlock.h"
#include "Patterns/SnapshotMailbox.h"

#include <algorithm>
#include <atomic>

// One of the sequencer's eight steps: the pattern it plays (the mailbox's
// current snapshot) and where in the pattern's cycle it is.
struct StepPlayer
{
    // The largest phase below 1.
    static constexpr float maxPhase = 0.99999994f;

    SnapshotMailbox mailbox;
    // Fraction of the cycle reached, 0 up to (not including) 1; the editor reads it for playheads.
    std::atomic<float> phase { 0.0f };
    // Cycle length in samples; 0 or less means the player is not ready.
    std::atomic<float> cycleLength { 0.0f };
    // Audio thread: the summary of the mailbox's current snapshot, renewed
    // whenever a commit makes another snapshot current.
    LaneSummary summary = LaneBlock::summarise (mailbox.current());
    // The current snapshot's step count (0..32), published with each commit
    // for the editor's playheads: a buffer the commit leaves may be written again.
    std::atomic<int> cellCount { cellsOf (mailbox.current()) };

    static int cellsOf (const LaneSnapshot& snapshot) noexcept
    {
        return std::clamp ((int) snapshot.stepCount, 0, LaneSnapshot::maxSteps);
    }
};
