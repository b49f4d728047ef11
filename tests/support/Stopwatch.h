#pragma once

#include <chrono>
#include <utility>

// How long hostile input may take to be handled, in seconds: well under a
// second in a Release build, generous so a loaded two-core machine never flakes.
inline constexpr double hostileInputSeconds = 2.0;

// Seconds taken by one call.
template <typename Fn>
double secondsToRun (Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    std::forward<Fn> (fn)();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
