#include "Platform/ZeroPages.h"

#include <juce_core/juce_core.h>

#include <cstring>

#if JUCE_WINDOWS
 #include <cstdlib>
#else
 #include <sys/mman.h>
#endif

namespace Platform
{
ZeroPages::~ZeroPages()
{
    release();
}

ZeroPages::ZeroPages (const ZeroPages& other)
{
    *this = other;
}

ZeroPages& ZeroPages::operator= (const ZeroPages& other)
{
    if (this != &other && reset (other.length) && other.data != nullptr)
        std::memcpy (data, other.data, length);
    return *this;
}

bool ZeroPages::reset (std::size_t bytes) noexcept
{
    release();
    if (bytes == 0)
        return true;

   #if JUCE_WINDOWS
    data = std::calloc (bytes, 1);
   #else
    auto* mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    data = mapped == MAP_FAILED ? nullptr : mapped;
    #if defined(MADV_NOHUGEPAGE)
    // A huge page would make the first write to a buffer clear 2 MiB at once,
    // on the audio thread, and make most of an unused buffer resident.
    if (data != nullptr)
        madvise (data, bytes, MADV_NOHUGEPAGE);
    #endif
   #endif

    length = data != nullptr ? bytes : 0;
    return data != nullptr;
}

void ZeroPages::release() noexcept
{
    if (data == nullptr)
        return;

   #if JUCE_WINDOWS
    std::free (data);
   #else
    munmap (data, length);
   #endif
    data = nullptr;
    length = 0;
}
}
