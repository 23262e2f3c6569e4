// The program's malloc, calloc and realloc pass every request on to the C library's own and
// note its size first; free and the rest stay the library's, which owns every block anyway.
// Under AddressSanitizer, which owns the heap itself, its allocation hook notes the sizes.
#include "history/allocation_probe.h"

#include "support/sanitizer_build.h"

#include <atomic>

#if QUORVANE_ASAN_BUILD
#include <sanitizer/allocator_interface.h>
#else
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
}
#endif

namespace {

std::atomic<bool> armed{false};
std::atomic<std::size_t> largestRequest{0};

void note(std::size_t size) {
    if (!armed.load(std::memory_order_relaxed)) return;
    std::size_t seen = largestRequest.load(std::memory_order_relaxed);
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {}
}

}  // namespace

#if QUORVANE_ASAN_BUILD
namespace {

void noteAllocation(const volatile void*, std::size_t size) { note(size); }
void ignoreFree(const volatile void*) {}
// Every block comes through the sanitizer's allocator, calloc's and realloc's too.
const int hooked = __sanitizer_install_malloc_and_free_hooks(noteAllocation, ignoreFree);

}  // namespace
#else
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
#endif

namespace quorvane::testing {

AllocationProbe::AllocationProbe() {
#if QUORVANE_ASAN_BUILD
    (void)hooked;
#endif
    largestRequest.store(0);
    armed.store(true);
}

AllocationProbe::~AllocationProbe() { armed.store(false); }

std::size_t AllocationProbe::largest() const { return largestRequest.load(); }

}  // namespace quorvane::testing
