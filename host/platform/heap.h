#pragma once
// The C library's heap, where it keeps memory the program has freed.
//
// glibc gives each thread that allocates at the same time as another a heap (an arena) of its
// own, up to eight per core, and keeps what is freed in each for reuse. After a burst of
// bound calls on many pool threads the process stayed near its peak (about 500 MB against
// 290 MB at rest, 30 s after a thousand calls) although nothing was held any more.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::platform {

namespace heap {
/// How many arenas the process may have. Takes effect only before threads start allocating
/// side by side: call it first thing in main().
inline constexpr int kMaxArenas = 4;
void boundArenas();
/// Hands every arena's free pages back to the system.
void releaseFree();
}  // namespace heap

/// Gives the heap's free memory back once work has been quiet for `quiet`: after each burst,
/// not after each piece of work. Work is counted in and out from any thread; the release runs
/// on a thread of its own, started with the first piece of work.
class HeapRelease {
public:
    explicit HeapRelease(std::chrono::milliseconds quiet, std::function<void()> release = heap::releaseFree);
    ~HeapRelease();
    HeapRelease(const HeapRelease&) = delete;
    HeapRelease& operator=(const HeapRelease&) = delete;

    void workStarted();
    void workEnded();

private:
    using Clock = std::chrono::steady_clock;
    void run();

    const std::chrono::milliseconds quiet_;
    const std::function<void()> release_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int busy_ = 0;
    bool owed_ = false;  // work ended since the last release
    Clock::time_point lastEnd_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quorvane::platform
