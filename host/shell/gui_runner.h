#pragma once

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace quorvane {

// Runs work on the GUI thread for other threads and lets them wait for it, until the program
// stops: from then on no new work starts and every waiter whose work has not begun returns at
// once, so a pool thread asking for the window at quit time never blocks the quit.
class GuiRunner {
public:
    explicit GuiRunner(QObject* guiContext) : context_(guiContext) {}

    // True when the work ran (directly when called on the GUI thread).
    bool run(const std::function<void()>& work);
    // Queues the work without waiting; dropped once stopped.
    void post(std::function<void()> work);
    // From the GUI thread, when the event loop is about to end.
    void stop();
    bool stopped() const;

private:
    QObject* context_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
};

}  // namespace quorvane
