#pragma once

#include "Patterns/LaneSnapshot.h"
#include "Patterns/VolumePattern.h"

// The audio thread's form of a pattern. The step count is the pattern's length
// (1..32), cut to the gate lane's size when that lane is shorter; missing or
// non-finite values take the lane's padding value; every value is clamped to
// its lane's range, pitch rounded to whole semitones.
LaneSnapshot makeLaneSnapshot (const VolumePattern& pattern) noexcept;
