#pragma once
// Arguments on their way from the page to a call, outside the channel. The page asks for a
// slot per argument; the slot's one-time token is the only key to send it with and later the
// placeholder the call carries. A slot goes Granted → Receiving (its token presented once,
// whatever then happens) → Arrived → taken by the call; one not used in time is dropped.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace quorvane {

enum class UploadKind { Binary, Text };

class UploadSlots {
public:
    using Clock = std::chrono::steady_clock;

    struct Arrived {
        UploadKind kind;
        QByteArray bytes;  // UTF-8 for a text
    };

    explicit UploadSlots(std::chrono::milliseconds timeout = std::chrono::seconds(20), std::size_t maxSlots = 32)
        : timeout_(timeout), maxSlots_(maxSlots) {}

    // A new slot for exactly `size` bytes; its token (32 hex digits from the system's random
    // source), or nothing when too many slots are open.
    std::optional<QString> grant(qint64 size, UploadKind kind);
    // The token was presented: a Granted slot becomes Receiving and its size is returned.
    // Unknown, already presented or expired tokens give nothing.
    std::optional<qint64> claim(QByteArrayView token);
    // The body of a Receiving slot arrived whole. False when the slot is gone (a reload).
    bool fill(QByteArrayView token, QByteArray bytes);
    // The body of a Receiving slot will not arrive (refused, cut off, timed out).
    void abandon(QByteArrayView token);
    // The arrived argument, removed; nothing when the token is unknown, was never filled or
    // has expired.
    std::optional<Arrived> take(const QString& token);

    // Drops slots older than the time-out; the time until the next one would expire, or
    // nothing when no slot is left.
    std::optional<std::chrono::milliseconds> expire();
    void clear();
    std::size_t size() const;

    // For tests: the clock the slots use.
    void setClock(std::function<Clock::time_point()> now) { now_ = std::move(now); }

private:
    enum class State { Granted, Receiving, Arrived };
    struct Slot {
        State state;
        UploadKind kind;
        qint64 size;
        QByteArray bytes;
        Clock::time_point at;  // when granted, or when it arrived
    };
    void expireLocked(Clock::time_point now);

    std::chrono::milliseconds timeout_;
    std::size_t maxSlots_;
    std::function<Clock::time_point()> now_ = [] { return Clock::now(); };
    mutable std::mutex mutex_;
    std::map<QString, Slot> slots_;
};

}  // namespace quorvane
