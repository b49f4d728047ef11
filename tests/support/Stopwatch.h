#pragma once

#include <chrono>
#include <utility>

// How long hostile input may take to be handled, in seconds: well under a
// second in a Release build, generous so a loaded two-core machine never flakes.
// Sanitizer builds run some ten times slower; quadratic handling of the same
// input would still take minutes there.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
inline constexpr double hostileInputSeconds = 20.0;
#else
inline constexpr double hostileInputSeconds = 2.0;
#endif

// Seconds taken by one call.
template <typename Fn>
double secondsToRun (Fn&& fn)
{
    const auto start = std::chrono::steady_clock::now();
    std::forward<Fn> (fn)();
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}
