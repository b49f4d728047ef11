#pragma once

#include "Patterns/PatternLanes.h"

// The short names of the lanes as every pattern view shows them, in lane order.
inline constexpr const char* laneLabels[PatternLanes::count] = { "VOL", "WID", "PAN", "PIT", "TIM", "GRA" };
