#pragma once
// Runs work after a delay, each on a thread of its own, so that every hotkey press gets its
// own timer however quickly presses follow. stop() (at the latest the destructor) cancels
// what has not run yet and waits for what is running, so no task outlives what it calls into.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::hotkey {

class DeferredTasks {
public:
    DeferredTasks() = default;
    DeferredTasks(const DeferredTasks&) = delete;
    DeferredTasks& operator=(const DeferredTasks&) = delete;

    ~DeferredTasks() { stop(); }

    /// Drops every task that has not run yet, waits for those running, and refuses new ones.
    void stop() {
        std::unique_lock lock(mutex_);
        cancelled_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return pending_ == 0; });
    }

    void runAfter(std::chrono::milliseconds delay, std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            if (cancelled_) return;
            ++pending_;
        }
        std::thread([this, delay, work = std::move(work)] {
            std::unique_lock lock(mutex_);
            const bool cancelled = changed_.wait_for(lock, delay, [this] { return cancelled_; });
            if (!cancelled) {
                lock.unlock();
                work();
                lock.lock();
            }
            // NOTE: the destructor may return as soon as this reaches zero; nothing of `this`
            // is touched after the notification.
            --pending_;
            changed_.notify_all();
        }).detach();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int pending_ = 0;
    bool cancelled_ = false;
};

}  // namespace quorvane::hotkey
