#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/big_buffer.h"

namespace quorvane {

// Large call results waiting for the page to fetch them through its own scheme. Each is
// parked under a one-time random token; it is dropped when read, when it has waited longer
// than the time-out, or when the page loads again.
class ResultStore {
public:
    struct Parked {
        // Kept in memory that is reused from one large result to the next: fresh pages cost
        // more to touch than the copy into them.
        platform::BigBuffer body;
        QByteArray mimeType;
        QByteArray bytes() const { return QByteArray(reinterpret_cast<const char*>(body.data()), qsizetype(body.size())); }
    };
    using Clock = std::chrono::steady_clock;

    explicit ResultStore(std::chrono::milliseconds timeout = std::chrono::seconds(60))
        : timeout_(timeout) {}

    // Returns the token (32 hex digits from the system's random source).
    QString park(platform::BigBuffer body, QByteArray mimeType);
    QString park(QByteArrayView body, QByteArray mimeType) {
        return park(platform::BigBuffer(body.begin(), body.end()), std::move(mimeType));
    }
    // The parked result, removed; nothing when unknown, already read or expired.
    std::optional<Parked> take(const QString& token);
    // Drops everything parked longer than the time-out.
    void expire();
    void clear();
    std::size_t size() const;

    // For tests: the clock the store uses.
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

private:
    struct Entry {
        Parked parked;
        Clock::time_point at;
    };
    void expireLocked(Clock::time_point now);

    std::chrono::milliseconds timeout_;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
    mutable std::mutex mutex_;
    std::map<QString, Entry> entries_;
};

}  // namespace quorvane
