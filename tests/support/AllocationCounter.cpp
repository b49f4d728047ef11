#include "AllocationCounter.h"

#include "ThreadEventCounter.h"

#include <cerrno>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define TRELLUM_SANITIZER_ALLOCATOR 1
// From the sanitizer runtime's public interface (GCC ships the runtime, not the header).
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, std::size_t),
                                                          void (*freeHook) (const volatile void*));
#endif

namespace
{
    using Allocations = ThreadEventCounter<struct AllocationTag>;
}

#if TRELLUM_SANITIZER_ALLOCATOR

// A sanitizer owns operator new and malloc; its allocation hooks see every
// allocation, operator new included.
namespace
{
    void onAllocate (const volatile void*, std::size_t)
    {
        Allocations::note();
    }

    void onFree (const volatile void*) {}

    const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocate, onFree);
}

#else

// Every allocation ends in malloc or one of its relatives: operator new calls
// malloc (or aligned_alloc), and JUCE's buffers call malloc and calloc
// themselves. The executable's definitions replace the C library's for the
// whole process and hand the work to the C library's own allocator.
extern "C"
{
    void* __libc_malloc (std::size_t) noexcept;
    void* __libc_calloc (std::size_t, std::size_t) noexcept;
    void* __libc_realloc (void*, std::size_t) noexcept;
    void* __libc_memalign (std::size_t, std::size_t) noexcept;
    void __libc_free (void*) noexcept;

    void* malloc (std::size_t size) noexcept
    {
        Allocations::note();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size) noexcept
    {
        Allocations::note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size) noexcept
    {
        Allocations::note();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size) noexcept
    {
        Allocations::note();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        void* p = memalign (alignment, size);
        if (p == nullptr)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void free (void* p) noexcept
    {
        __libc_free (p);
    }
}

#endif

namespace AllocationCounter
{
    void arm() noexcept { Allocations::arm(); }
    std::size_t disarm() noexcept { return Allocations::disarm(); }
}
