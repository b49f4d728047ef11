#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while armed: malloc and
// its relatives, and so operator new, which calls them. In sanitizer builds the
// sanitizer's allocation hook counts; otherwise AllocationCounter.cpp replaces
// the C library's malloc family.
namespace AllocationCounter
{
    void arm() noexcept;
    // Disarms and returns the number of allocations since arm().
    std::size_t disarm() noexcept;
}
