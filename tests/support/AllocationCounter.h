#pragma once

#include <cstddef>

// Counts heap allocations made on the calling thread while armed. The global
// operator new/delete replacements live in AllocationCounter.cpp.
namespace AllocationCounter
{
    void arm() noexcept;
    // Disarms and returns the number of allocations since arm().
    std::size_t disarm() noexcept;
}
