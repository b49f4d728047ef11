#pragma once

#include <juce_core/juce_core.h>

namespace Platform
{
    // A millisecond counter that wraps at 2^32, cheap enough to read once per
    // audio block: the kernel's tick-granular clock where there is one (a few
    // milliseconds coarse), else JUCE's millisecond counter. Any thread.
    juce::uint32 coarseMilliseconds() noexcept;
}
