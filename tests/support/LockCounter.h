#pragma once

#include <cstddef>

// Counts blocking waits made on the calling thread while armed: mutex locks,
// read-write locks, semaphore and condition-variable waits, and yields (the
// back-off of a spin that found its word taken). Try-locks are not waits.
//
// LockCounter.cpp replaces the C library's entry points for those calls in the
// executable and forwards each to the real one, so it must only be linked into
// the executables that use this counter: the linker pulls it from the support
// library only when something refers to LockCounter (or, note, to one of the
// replaced functions, as inline std::mutex code does). Unarmed threads only pay
// a thread-local check.
namespace LockCounter
{
    void arm() noexcept;
    // Disarms and returns the number of waits since arm().
    std::size_t disarm() noexcept;
}
