#pragma once

#include "Patterns/VolumePattern.h"

// The pattern editor's unsaved copy of one slot, kept by the processor so the
// editor can close and reopen without losing it.
struct PendingPatternEdit
{
    bool pending = false;
    VolumePattern pattern;
};
