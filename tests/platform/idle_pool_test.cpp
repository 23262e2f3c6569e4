// Keeping objects between uses: reuse, a bound on what waits, and release after the keep time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/idle_pool.h"

using namespace quorvane::platform;
using namespace std::chrono_literals;

namespace {

/// Counts how many of its kind are alive.
struct Tracked {
    // Atomic because an object may be released on another thread while the test reads the count.
    static inline std::atomic<int> alive{0};
    int id;
    explicit Tracked(int i) : id(i) { ++alive; }
    ~Tracked() { --alive; }
};

TEST(IdlePool, HandsBackWhatWasPutLastAndEachTakerGetsItAlone) {
    IdlePool<Tracked> pool(10s, 4);
    EXPECT_EQ(pool.take(), nullptr) << "nothing kept yet";
    // Both objects wait at once, so the order of the two takes below shows last in, first out.
    pool.put(std::make_unique<Tracked>(1));
    pool.put(std::make_unique<Tracked>(2));
    auto first = pool.take();
    auto second = pool.take();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, 2);
    EXPECT_EQ(second->id, 1);
    EXPECT_EQ(pool.take(), nullptr) << "an object taken is no longer offered";
}

TEST(IdlePool, KeepsAtMostTheLimitDroppingTheLongestWaiting) {
    // Counting from the value at the start keeps objects alive elsewhere out of the result.
    const int before = Tracked::alive;
    IdlePool<Tracked> pool(10s, 2);
    // With a limit of 2, putting 3 pushes out 1, leaving 2 and 3.
    for (int i = 1; i <= 3; ++i) pool.put(std::make_unique<Tracked>(i));
    EXPECT_EQ(pool.idleCount(), 2u);
    EXPECT_EQ(Tracked::alive - before, 2);
    EXPECT_EQ(pool.take()->id, 3);
    EXPECT_EQ(pool.take()->id, 2);
}

TEST(IdlePool, ReleasesWhatWaitedLongerThanTheKeepTimeAndEverythingAtTheEnd) {
    const int before = Tracked::alive;
    {
        IdlePool<Tracked> pool(150ms, 4);
        pool.put(std::make_unique<Tracked>(1));
        EXPECT_EQ(Tracked::alive - before, 1);
        // The keep time is 150 ms; the five seconds just stop the loop from hanging when nothing
        // is released.
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        // The loop does not call the pool, so the release has to happen without a take or put to
        // trigger it.
        while (Tracked::alive - before > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(Tracked::alive - before, 0) << "released after its keep time";
        EXPECT_EQ(pool.idleCount(), 0u);

        // Filled again after a release, so the pool has to keep working once it has been emptied.
        pool.put(std::make_unique<Tracked>(2));
        pool.put(std::make_unique<Tracked>(3));
    }
    EXPECT_EQ(Tracked::alive - before, 0) << "the pool's end releases what still waits";
}

}  // namespace
