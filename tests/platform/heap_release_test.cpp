// Freed memory goes back to the system once after each burst of work, never while work runs.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using quorvane::platform::HeapRelease;
using namespace std::chrono_literals;

namespace {

// Waits up to five seconds (a loaded machine) for `count` to reach `n`.
bool reaches(const std::atomic<int>& count, int n) {
    for (int i = 0; i < 500 && count.load() < n; ++i) std::this_thread::sleep_for(10ms);
    return count.load() >= n;
}

}  // namespace

TEST(HeapRelease, OnceAfterEachBurstAndNeverWhileWorkRuns) {
    std::atomic<int> releases{0};
    HeapRelease release(50ms, [&] { ++releases; });

    // A burst: overlapping pieces of work from several threads, one still running long after
    // the quiet time.
    release.workStarted();
    std::thread others([&] {
        for (int i = 0; i < 20; ++i) {
            release.workStarted();
            release.workEnded();
        }
    });
    others.join();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(releases.load(), 0) << "work still runs";
    release.workEnded();
    ASSERT_TRUE(reaches(releases, 1)) << "the burst is over";
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(releases.load(), 1) << "one release for one burst";

    // The next burst gets its own.
    release.workStarted();
    release.workEnded();
    ASSERT_TRUE(reaches(releases, 2));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(releases.load(), 2);
}

TEST(HeapRelease, NothingBeforeAnyWorkAndAPendingReleaseDoesNotHoldTheEnd) {
    std::atomic<int> releases{0};
    {
        HeapRelease idle(10ms, [&] { ++releases; });
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(releases.load(), 0);
    const auto started = std::chrono::steady_clock::now();
    {
        HeapRelease release(std::chrono::hours(1), [&] { ++releases; });
        release.workStarted();
        release.workEnded();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "destroyed without waiting out the quiet time";
    EXPECT_EQ(releases.load(), 0);
}
