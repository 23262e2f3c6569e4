/*
 * Hands work from other threads to the GUI thread through queued calls on a context object. A
 * waiting caller shares a stage with its queued call, and both change it under the mutex that also
 * guards the stop flag, so one side alone decides whether the work starts.
 */
#include "shell/gui_runner.h"

#include <QThread>

#include <memory>

namespace quorvane {

namespace {
enum class Stage { Queued, Running, Done, Abandoned };
}

bool GuiRunner::run(const std::function<void()>& work) {
    // Queuing and waiting on the GUI thread itself would deadlock, since the queued call needs
    // this thread's event loop.
    if (QThread::currentThread() == context_->thread()) {
        if (stopped()) return false;
        work();
        return true;
    }
    auto stage = std::make_shared<Stage>(Stage::Queued);
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return false;
    }
    // The caller's `work` may refer to its stack; the GUI side only runs it while the caller
    // still waits (Queued → Running under the lock), never after it gave up.
    QMetaObject::invokeMethod(
        context_,
        [this, stage, &work] {
            {
                std::lock_guard lock(mutex_);
                if (*stage != Stage::Queued) return;
                *stage = Stage::Running;
            }
            // Runs unlocked, because the work may itself call post() or stop(), which take the
            // same mutex.
            work();
            {
                std::lock_guard lock(mutex_);
                *stage = Stage::Done;
            }
            changed_.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(mutex_);
    // A stop releases only a Queued caller; Running work is waited out, as it may still use the
    // caller's stack.
    changed_.wait(lock, [&] { return *stage == Stage::Done || (stopped_ && *stage == Stage::Queued); });
    if (*stage == Stage::Done) return true;
    *stage = Stage::Abandoned;
    return false;
}

void GuiRunner::post(std::function<void()> work) {
    if (stopped()) return;
    QMetaObject::invokeMethod(
        context_, [this, work = std::move(work)] { if (!stopped()) work(); }, Qt::QueuedConnection);
}

void GuiRunner::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool GuiRunner::stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

}  // namespace quorvane
