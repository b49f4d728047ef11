#include "Platform/ZeroPages.h"

#include <juce_core/juce_core.h>

#include <cstring>

#if JUCE_WINDOWS
 #include <cstdlib>
#else
 #include <sys/mman.h>

 #include <mutex>
 #include <utility>
 #include <vector>
#endif

namespace Platform
{
#if ! JUCE_WINDOWS
namespace
{
    // Mappings given up, emptied and kept for the next request of the same
    // size. Instances of the process ask for the same few sizes, and each
    // system call costs: a kept mapping is taken back without any, and given
    // up with one (emptying it) instead of two. An emptied mapping holds no
    // resident page and reads as zeros again, like a fresh one.
    class MappingPool
    {
    public:
        MappingPool() { kept.reserve (maxMappings); }

        ~MappingPool()
        {
            for (const auto& [data, bytes] : kept)
                munmap (data, bytes);
        }

        void* take (std::size_t bytes) noexcept
        {
            const std::lock_guard<std::mutex> guard (lock);
            for (auto it = kept.begin(); it != kept.end(); ++it)
            {
                if (it->second != bytes)
                    continue;
                auto* data = it->first;
                *it = kept.back();
                kept.pop_back();
                keptBytes -= bytes;
                return data;
            }
            return nullptr;
        }

        // False when the pool is full or the mapping could not be emptied:
        // the caller unmaps it.
        bool keep (void* data, std::size_t bytes) noexcept
        {
            if (madvise (data, bytes, MADV_DONTNEED) != 0)
                return false;

            const std::lock_guard<std::mutex> guard (lock);
            if (kept.size() == maxMappings || keptBytes + bytes > maxBytes)
                return false;
            kept.emplace_back (data, bytes);
            keptBytes += bytes;
            return true;
        }

    private:
        static constexpr std::size_t maxMappings = 64;
        static constexpr std::size_t maxBytes = (std::size_t) 512 << 20;

        std::mutex lock;
        std::vector<std::pair<void*, std::size_t>> kept; // capacity reserved: never allocates
        std::size_t keptBytes = 0;
    };

    MappingPool& mappingPool()
    {
        static MappingPool pool;
        return pool;
    }
}
#endif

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
    data = mappingPool().take (bytes);
    if (data == nullptr)
    {
        auto* mapped = mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        data = mapped == MAP_FAILED ? nullptr : mapped;
       #if defined(MADV_NOHUGEPAGE)
        // A huge page would make the first write to a buffer clear 2 MiB at once,
        // on the audio thread, and make most of an unused buffer resident.
        if (data != nullptr)
            madvise (data, bytes, MADV_NOHUGEPAGE);
       #endif
    }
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
    if (! mappingPool().keep (data, length))
        munmap (data, length);
   #endif
    data = nullptr;
    length = 0;
}
}
