#include "bridge/dispatcher.h"

#include "base/echo.h"

#include <exception>

namespace quorvane {

Dispatcher::Dispatcher(OperationTable table, int maxThreads) : table_(std::move(table)) {
    for (const Operation& op : table_) byName_.insert(op.name, &op);
    pool_.setMaxThreadCount(maxThreads);
    pool_.setExpiryTimeout(30000);
}

Dispatcher::~Dispatcher() { pool_.waitForDone(); }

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
    // Never let a call wait for a free thread: grow the pool when every thread is busy.
    if (pool_.activeThreadCount() >= pool_.maxThreadCount())
        pool_.setMaxThreadCount(pool_.maxThreadCount() + 16);
    pool_.start([op, args = std::move(args), done = std::move(done)]() {
        Result<Reply> result = Reply();
        try {
            result = op->invoke(args);
        } catch (const std::exception& e) {
            result = Error::wrap(op->name + QStringLiteral(" failed"), QString::fromUtf8(e.what()));
        } catch (...) {
            result = Error::wrap(op->name + QStringLiteral(" failed"), QStringLiteral("unexpected error"));
        }
        done(std::move(result));
    });
}

bool Dispatcher::shutdown(int timeoutMs) {
    stopped_.store(true);
    return pool_.waitForDone(timeoutMs);
}

}  // namespace quorvane
