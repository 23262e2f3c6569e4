#include "platform/big_buffer.h"

#include <sys/mman.h>

#include <chrono>
#include <memory>

#include "platform/idle_pool.h"

namespace quorvane::platform::big_block {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

std::size_t rounded(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

/// A mapping of `size` bytes starting on a 2 MB boundary; unmapped when destroyed.
struct Block {
    void* base = nullptr;
    std::size_t size = 0;

    static std::unique_ptr<Block> map(std::size_t size) {
        // Over-map by one huge page and trim both ends so the block starts on a boundary.
        const std::size_t span = size + kHugePage;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) munmap(raw, aligned - start);
        const std::uintptr_t end = start + span, blockEnd = aligned + size;
        if (end > blockEnd) munmap(reinterpret_cast<void*>(blockEnd), end - blockEnd);
        auto block = std::make_unique<Block>();
        block->base = reinterpret_cast<void*>(aligned);
        block->size = size;
        // Huge pages where the system allows them, all made present in one call: 0.4 ms for
        // 8 MB here, against 12-28 ms touching 4 KB pages one by one. Both are hints; a kernel
        // that refuses them leaves a plain mapping.
        madvise(block->base, size, MADV_HUGEPAGE);
        madvise(block->base, size, MADV_POPULATE_WRITE);
        return block;
    }
    ~Block() {
        if (base) munmap(base, size);
    }
};

IdlePool<Block>& kept() {
    // A picture, its filtered rows and its compressed form, for two displays at a time; kept
    // for a minute after their last use, then handed back to the system.
    static IdlePool<Block> pool(std::chrono::seconds(60), 6);
    return pool;
}

}  // namespace

void* take(std::size_t bytes) {
    const std::size_t size = rounded(bytes);
    std::unique_ptr<Block> block = kept().takeIf([size](const Block& b) { return b.size == size; });
    if (!block) block = Block::map(size);
    if (!block) return nullptr;
    void* p = block->base;
    block->base = nullptr;  // now the caller's, until give()
    return p;
}

void give(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    std::unique_ptr<Block> block;
    try {
        block = std::make_unique<Block>();
    } catch (...) {
        munmap(p, rounded(bytes));  // no memory to keep it with: straight back to the system
        return;
    }
    block->base = p;
    block->size = rounded(bytes);
    kept().put(std::move(block));
}

}  // namespace quorvane::platform::big_block
