#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Platform/ZeroPages.h"

// Large audio buffers (recording rings, the bypass history) on zero pages:
// sizing one fills nothing and makes nothing resident, so an instance that is
// prepared but has not played holds almost none of them.
namespace ZeroPageBuffer
{
    // Points `buffer` at `channels` x `samples` zeroed floats freshly taken into
    // `pages`, each channel starting on a 64-byte boundary; whatever `pages`
    // held before is given up. The audio thread allocates nothing later, but its
    // first write to each page costs a page fault: the price of touching memory
    // only as the audio needs it. Leaves the buffer empty when the system has
    // no memory to give.
    void allocate (juce::AudioBuffer<float>& buffer, Platform::ZeroPages& pages, int channels, int samples);

    // `count` zeroed floats freshly taken into `pages` (null when refused).
    float* allocate (Platform::ZeroPages& pages, int count);
}
