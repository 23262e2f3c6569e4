#pragma once
// Keeps costly objects a while after use so the next piece of work can take one ready-made.
// Whoever takes an object owns it alone until it is put back, so several threads each work
// with their own. Objects left unused for `keep` are destroyed by a background thread; at
// most `maxIdle` wait at a time (the longest-waiting go first).
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quorvane::platform {

template <typename T>
class IdlePool {
public:
    using Clock = std::chrono::steady_clock;

    IdlePool(std::chrono::milliseconds keep, std::size_t maxIdle) : keep_(keep), maxIdle_(maxIdle) {}

    ~IdlePool() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (reaper_.joinable()) reaper_.join();
    }

    IdlePool(const IdlePool&) = delete;
    IdlePool& operator=(const IdlePool&) = delete;

    /// The most recently put back object, or nullptr when none waits.
    std::unique_ptr<T> take() {
        return takeIf([](const T&) { return true; });
    }

    /// The most recently put back object that `fits`, or nullptr when none does.
    template <typename Pred>
    std::unique_ptr<T> takeIf(Pred fits) {
        std::lock_guard lock(mutex_);
        for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
            if (!fits(*it->item)) continue;
            std::unique_ptr<T> item = std::move(it->item);
            idle_.erase(std::next(it).base());
            return item;
        }
        return nullptr;
    }

    /// Keeps `item` for the next taker. Never throws (it runs where memory is given back):
    /// without the memory or the thread to keep it, the item is destroyed instead.
    void put(std::unique_ptr<T> item) noexcept {
        if (!item) return;
        std::unique_ptr<T> evicted;  // destroyed outside the lock
        try {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
            // The reaper first: nothing is kept that nobody would ever let go.
            if (!reaper_.joinable()) reaper_ = std::thread([this] { reap(); });
            idle_.push_back({std::move(item), Clock::now() + keep_});
            if (idle_.size() > maxIdle_) {
                evicted = std::move(idle_.front().item);
                idle_.pop_front();
            }
        } catch (...) {
            return;  // `item`, or the entry it was moved into, has been destroyed
        }
        wake_.notify_all();
    }

    std::size_t idleCount() const {
        std::lock_guard lock(mutex_);
        return idle_.size();
    }

private:
    struct Entry {
        std::unique_ptr<T> item;
        Clock::time_point expires;
    };

    void reap() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (idle_.empty()) {
                wake_.wait(lock);
                continue;
            }
            // Entries are in order of return, so the front expires first.
            const Clock::time_point next = idle_.front().expires;
            if (Clock::now() < next) {
                wake_.wait_until(lock, next);
                continue;
            }
            std::vector<std::unique_ptr<T>> expired;
            while (!idle_.empty() && idle_.front().expires <= Clock::now()) {
                expired.push_back(std::move(idle_.front().item));
                idle_.pop_front();
            }
            lock.unlock();
            expired.clear();
            lock.lock();
        }
        // What still waits is destroyed with the pool.
    }

    const std::chrono::milliseconds keep_;
    const std::size_t maxIdle_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> idle_;
    bool stopping_ = false;
    std::thread reaper_;
};

}  // namespace quorvane::platform
