#include "CoarseClock.h"

#if JUCE_LINUX
 #include <time.h>
#endif

namespace Platform
{
juce::uint32 coarseMilliseconds() noexcept
{
   #if JUCE_LINUX && defined(CLOCK_MONOTONIC_COARSE)
    // Read from the shared clock page, without the time stamp counter.
    timespec now {};
    if (clock_gettime (CLOCK_MONOTONIC_COARSE, &now) == 0)
        return (juce::uint32) ((juce::uint64) now.tv_sec * 1000u + (juce::uint64) now.tv_nsec / 1000000u);
   #endif
    return juce::Time::getMillisecondCounter();
}
}
