#pragma once
// Memory for whole-screen pictures. A 4K picture is 33 MB; taken in 4 KB pages its first
// touch costs thousands of page faults, which under load took longer than the copy itself.
// Large blocks are therefore aligned for 2 MB pages and offered to the kernel's transparent
// huge pages (where the system allows them; otherwise this is a plain allocation).
#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <cstdint>
#include <vector>

namespace quorvane::platform {

template <typename T>
struct BigBufferAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;
    static constexpr std::size_t kLarge = std::size_t(4) << 20;

    BigBufferAllocator() = default;
    template <typename U>
    BigBufferAllocator(const BigBufferAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < kLarge) {
            if (void* p = std::malloc(bytes ? bytes : 1)) return static_cast<T*>(p);
            throw std::bad_alloc();
        }
        const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
        void* p = std::aligned_alloc(kHugePage, rounded);
        if (!p) throw std::bad_alloc();
        madvise(p, rounded, MADV_HUGEPAGE);  // a hint; refused where huge pages are off
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }

    template <typename U>
    bool operator==(const BigBufferAllocator<U>&) const { return true; }
};

/// Bytes of a picture or of its encoding.
using PixelBuffer = std::vector<std::uint8_t, BigBufferAllocator<std::uint8_t>>;

}  // namespace quorvane::platform
