#pragma once
// The calls a test double received, in order, as short texts ("hide", "cover:1 0,0 1920x1080").
// Doubles are called from the operations' own threads, so recording and reading are locked.
#include <QString>
#include <QStringList>

#include <mutex>

namespace quorvane::testing {

class CallLog {
public:
    void record(const QString& call) {
        std::lock_guard lock(mutex_);
        calls_ << call;
    }
    QStringList calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    QStringList calls_;
};

}  // namespace quorvane::testing
