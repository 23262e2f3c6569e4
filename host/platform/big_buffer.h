#pragma once
// Memory for whole-screen pictures and their encodings (a 4K picture is 33 MB).
//
// Fresh memory is expensive here: on the virtual machines measured, writing 8 MB of newly
// mapped pages took 13-28 ms, against 0.2 ms for the same write to memory already in use.
// Large blocks are therefore kept for a while after they are freed and handed out again to
// the next request of the same size: repeated captures of a display reuse the same blocks.
// New ones are aligned for 2 MB pages, offered to transparent huge pages and made present in
// one call, which is far cheaper than a fault per page.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace quorvane::platform {

namespace big_block {
/// Blocks of at least this many bytes come from the cache; smaller ones from malloc.
constexpr std::size_t kLarge = std::size_t(1) << 20;
/// A block of at least `bytes` (kept sizes are rounded up to 2 MB), or nullptr.
void* take(std::size_t bytes);
/// Returns a block from take() of the same `bytes`; never throws.
void give(void* block, std::size_t bytes) noexcept;
}  // namespace big_block

template <typename T>
struct BigBufferAllocator {
    using value_type = T;

    BigBufferAllocator() = default;
    template <typename U>
    BigBufferAllocator(const BigBufferAllocator<U>&) {}

    T* allocate(std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        void* p = bytes < big_block::kLarge ? std::malloc(bytes ? bytes : 1) : big_block::take(bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t n) {
        const std::size_t bytes = n * sizeof(T);
        if (bytes < big_block::kLarge) std::free(p);
        else big_block::give(p, bytes);
    }

    template <typename U>
    bool operator==(const BigBufferAllocator<U>&) const { return true; }
};

/// Large byte blocks: pictures, their encodings, large results on their way to the page.
using BigBuffer = std::vector<std::uint8_t, BigBufferAllocator<std::uint8_t>>;

}  // namespace quorvane::platform
