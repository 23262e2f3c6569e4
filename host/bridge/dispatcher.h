#pragma once

#include "base/operation.h"

#include <QHash>
#include <QThreadPool>

#include <functional>

namespace quorvane {

// Runs bound operations by name, each on a pool thread of its own. The pool grows whenever
// every thread is busy, so a slow call (a dialog, a network check) holds one thread and the
// next call always gets another.
class Dispatcher {
public:
    using Done = std::function<void(Result<Reply>)>;

    explicit Dispatcher(OperationTable table, int maxThreads = 64);
    ~Dispatcher();

    const OperationTable& operations() const { return table_; }

    // Starts the call; `done` runs on the pool thread when it ends. An unknown name or a
    // call after shutdown() fails at once (on the caller's thread).
    void call(const QString& name, CallArgs args, Done done);

    // Stops taking calls and waits up to `timeoutMs` for running ones. False if some are
    // still running.
    bool shutdown(int timeoutMs);

private:
    OperationTable table_;
    QHash<QString, const Operation*> byName_;
    QThreadPool pool_;
    std::atomic<bool> stopped_{false};
};

}  // namespace quorvane
