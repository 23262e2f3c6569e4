// The program's malloc, calloc and realloc pass every request on to the C library's own and
// note its size first; free and the rest stay the library's, which owns every block anyway.
#include "history/allocation_probe.h"

#include <atomic>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}

namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> largestRequest{0};

void note(std::size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    std::size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    note(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    note(count * size);
    return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size) {
    note(size);
    return __libc_realloc(block, size);
}

}  // extern "C"

namespace quorvane::testing {

AllocationProbe::AllocationProbe() {
    largestRequest.store(0);
    armed.store(true);
}

AllocationProbe::~AllocationProbe() { armed.store(false); }

std::size_t AllocationProbe::largest() const { return largestRequest.load(); }

}  // namespace quorvane::testing
