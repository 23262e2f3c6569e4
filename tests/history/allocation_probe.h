#pragma once
// Records the largest single heap request (malloc, calloc, realloc) any thread of this test
// program makes while a probe is alive, to show that some work never asks for a big block.
#include <cstddef>

namespace quorvane::testing {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    /// The largest request in bytes since the probe was made.
    std::size_t largest() const;
};

}  // namespace quorvane::testing
