#pragma once

#include <cstddef>

// Counts events on the calling thread between arm() and disarm(). Each tag
// has its own per-thread state, so the allocation and lock counters can be
// armed together.
template <typename Tag>
class ThreadEventCounter
{
public:
    static void arm() noexcept
    {
        count = 0;
        armed = true;
    }

    static std::size_t disarm() noexcept
    {
        armed = false;
        return count;
    }

    static void note() noexcept
    {
        if (armed)
            ++count;
    }

private:
    static inline thread_local bool armed = false;
    static inline thread_local std::size_t count = 0;
};
