#pragma once

#include <cstddef>

namespace Platform
{
    // Zeroed memory straight from the system: a fresh anonymous mapping reads
    // as zeros and holds no resident page until a page is first written, so a
    // large buffer costs neither a fill nor memory before it is used. The
    // first write to each page then costs a page fault, wherever it happens.
    // Memory given up is emptied and may serve a later request of the same
    // size in the process, reading as zeros and holding no page again.
    class ZeroPages
    {
    public:
        ZeroPages() noexcept = default;
        ~ZeroPages();

        // A copy holds the same bytes in memory of its own (all of it touched);
        // it holds none when the system refuses.
        ZeroPages (const ZeroPages& other);
        ZeroPages& operator= (const ZeroPages& other);

        // Gives up the memory held and takes `bytes` of fresh zeroed memory
        // (none for 0). False, holding none, when the system refuses.
        bool reset (std::size_t bytes) noexcept;

        void* get() const noexcept { return data; }
        std::size_t size() const noexcept { return length; }

    private:
        void release() noexcept;

        void* data = nullptr;
        std::size_t length = 0;
    };
}
