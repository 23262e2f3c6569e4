#pragma once

#include "base/operation.h"
#include "platform/heap.h"

#include <QHash>
#include <QThreadPool>

#include <atomic>
#include <functional>

namespace quorvane {

// How many threads each of the Dispatcher's lanes runs at most.
struct DispatchLanes {
    // Quick work is bounded and shares two to a few cores: more threads than this only
    // take turns on them, and a burst of encodes still leaves room for small calls.
    int quick = 16;
    // Far more than the page ever has waiting at once (a save dialog, an update check,
    // a few window requests), and few enough that a page calling in a loop cannot run
    // the process out of threads or address space: 128 stacks of 8 MiB reserve 1 GiB
    // of addresses, of which a sleeping thread touches only a few pages. Calls past it
    // queue in order and run as waiting ones end.
    int waiting = 128;
};

// Runs bound operations by name on pool threads, in two lanes of their own:
//
//   quick    operations that do bounded work (files, encoding, the X server's answers);
//   waiting  operations marked mayWait (a dialog, the network, the GUI thread, a sleep).
//
// Each lane has a fixed number of threads; a call that finds its lane full queues in that
// lane only. However many waiting calls are in flight or queued, a quick call gets a quick
// thread as soon as another quick call ends. Once no call has run for a second, the heap's
// free memory goes back to the system (see platform/heap.h).
class Dispatcher {
public:
    using Done = std::function<void(Result<Reply>)>;

    using Lanes = DispatchLanes;

    explicit Dispatcher(OperationTable table, Lanes lanes = {});
    ~Dispatcher();

    const OperationTable& operations() const { return table_; }
    const Lanes& lanes() const { return lanes_; }

    // Starts the call; `done` runs on the pool thread when it ends. An unknown name or a
    // call after shutdown() fails at once (on the caller's thread).
    void call(const QString& name, CallArgs args, Done done);

    // Stops taking calls and waits up to `timeoutMs` in all for running and queued ones.
    // False if some are still running.
    bool shutdown(int timeoutMs);

private:
    OperationTable table_;
    Lanes lanes_;
    QHash<QString, const Operation*> byName_;
    // Before the lanes: their last tasks still report to it while the lanes are destroyed.
    platform::HeapRelease heapRelease_{std::chrono::seconds(1)};
    QThreadPool quick_;
    QThreadPool waiting_;
    std::atomic<bool> stopped_{false};
};

}  // namespace quorvane
