#include "AllocationCounter.h"

#include "ThreadEventCounter.h"

#include <cstdlib>
#include <new>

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

namespace
{
    void* allocate (std::size_t size)
    {
        Allocations::note();
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        Allocations::note();
        const auto align = static_cast<std::size_t> (alignment);
        const auto rounded = ((size == 0 ? 1 : size) + align - 1) / align * align;
        if (void* p = std::aligned_alloc (align, rounded))
            return p;
        throw std::bad_alloc();
    }
}

#endif

namespace AllocationCounter
{
    void arm() noexcept { Allocations::arm(); }
    std::size_t disarm() noexcept { return Allocations::disarm(); }
}

#if ! TRELLUM_SANITIZER_ALLOCATOR

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#endif
