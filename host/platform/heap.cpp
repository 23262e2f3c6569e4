#include "platform/heap.h"

#include <malloc.h>

namespace quorvane::platform {

namespace heap {

// Four arenas serve the pool threads' allocations with little waiting (pictures and their
// encodings are mapped on their own, see big_buffer.h), and bound what free memory can hide in.
void boundArenas() { mallopt(M_ARENA_MAX, kMaxArenas); }

void releaseFree() { malloc_trim(0); }

}  // namespace heap

HeapRelease::HeapRelease(std::chrono::milliseconds quiet, std::function<void()> release)
    : quiet_(quiet), release_(std::move(release)) {}

HeapRelease::~HeapRelease() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void HeapRelease::workStarted() {
    std::lock_guard lock(mutex_);
    ++busy_;
    if (!thread_.joinable() && !stopping_) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (...) {
            // Without a thread the memory is only given back later than it could be.
        }
    }
}

void HeapRelease::workEnded() {
    {
        std::lock_guard lock(mutex_);
        --busy_;
        owed_ = true;
        lastEnd_ = Clock::now();
    }
    changed_.notify_all();
}

void HeapRelease::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!owed_ || busy_ > 0) {
            changed_.wait(lock);
            continue;
        }
        // Quiet since the last piece of work ended? Another one ending moves the time on.
        const Clock::time_point due = lastEnd_ + quiet_;
        if (Clock::now() < due) {
            changed_.wait_until(lock, due);
            continue;
        }
        owed_ = false;
        lock.unlock();
        release_();
        lock.lock();
    }
}

}  // namespace quorvane::platform
