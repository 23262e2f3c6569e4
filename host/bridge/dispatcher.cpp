/*
 * Looks up an operation by name and runs it on one of two thread pools, chosen by its mayWait
 * flag. The result or a caught exception reaches the caller through `done`, as do refusals, which
 * skip the pools. Tasks point into the dispatcher's own table, so they must end before it does.
 */
#include "bridge/dispatcher.h"

#include "base/echo.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <exception>

namespace quorvane {
namespace {

// Idle threads end after this long, so a burst of calls does not keep its threads.
constexpr int kIdleThreadMs = 30000;

void setUp(QThreadPool& pool, int threads) {
    pool.setMaxThreadCount(std::max(1, threads));
    pool.setExpiryTimeout(kIdleThreadMs);
}

// An exception must not leave a pool task, so whatever the operation throws becomes an Error
// carrying its name.
Result<Reply> run(const Operation& op, const CallArgs& args) {
    try {
        return op.invoke(args);
    } catch (const std::exception& e) {
        return Error::wrap(op.name + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
    } catch (...) {
        return Error::wrap(op.name + QStringLiteral(" failed"), QStringLiteral("unexpected error"));
    }
}

}  // namespace

Dispatcher::Dispatcher(OperationTable table, Lanes lanes) : table_(std::move(table)), lanes_(lanes) {
    // The pointers stay valid because table_ is not changed after this; for a repeated name the
    // later entry wins.
    for (const Operation& op : table_) byName_.insert(op.name, &op);
    setUp(quick_, lanes_.quick);
    setUp(waiting_, lanes_.waiting);
}

Dispatcher::~Dispatcher() {
    waiting_.waitForDone();
    quick_.waitForDone();
}

void Dispatcher::call(const QString& name, CallArgs args, Done done) {
    const Operation* op = byName_.value(name, nullptr);
    if (!op) {
        done(Error::wrap(QStringLiteral("call failed"), QStringLiteral("unknown operation ") + echoed(name)));
        return;
    }
    if (stopped_.load()) {
        done(Error::wrap(name + QStringLiteral(" failed"), QStringLiteral("the program is quitting")));
        return;
    }
    // The pool queues the call when its lane is full; the other lane is never affected.
    QThreadPool& lane = op->mayWait ? waiting_ : quick_;
    heapRelease_.workStarted();
    lane.start([this, op, args = std::move(args), done = std::move(done)]() {
        // Reports the end of work on scope exit, after `done` has returned, so the callback counts
        // as work too.
        struct Ended {
            platform::HeapRelease& release;
            ~Ended() { release.workEnded(); }
        } ended{heapRelease_};
        done(run(*op, args));
    });
}

bool Dispatcher::shutdown(int timeoutMs) {
    stopped_.store(true);
    // Both waits share one deadline: with 5000 ms, if the waiting lane takes 3000, the quick lane
    // gets the remaining 2000.
    const QDeadlineTimer deadline(timeoutMs);
    const bool waitingDone = waiting_.waitForDone(int(deadline.remainingTime()));
    const bool quickDone = quick_.waitForDone(int(deadline.remainingTime()));
    return waitingDone && quickDone;
}

}  // namespace quorvane
