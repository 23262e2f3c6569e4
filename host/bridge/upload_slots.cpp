/*
 * Keeps the table of one-time upload slots, keyed by token, behind a mutex. A slot is granted with
 * a size, claimed once by a connection, filled with exactly that many bytes and taken by the call;
 * each step checks the state the step before it left. Expired slots are dropped along the way by
 * grant, claim, take and expire.
 */
#include "bridge/upload_slots.h"

#include "base/token.h"

#include <algorithm>

namespace quorvane {

std::optional<QString> UploadSlots::grant(qint64 size, UploadKind kind) {
    const QString token = tokens::random();

    std::lock_guard lock(mutex_);
    const auto now = now_();
    // Expired slots go first, so that they do not count against the limit.
    expireLocked(now);
    if (slots_.size() >= maxSlots_) return std::nullopt;
    slots_[token] = Slot{State::Granted, kind, size, {}, now};
    return token;
}

std::optional<qint64> UploadSlots::claim(QByteArrayView token) {
    std::lock_guard lock(mutex_);
    expireLocked(now_());
    auto it = slots_.find(QString::fromLatin1(token));
    // Moving on to Receiving under the same lock means that of two connections with one token only
    // the first gets the size.
    if (it == slots_.end() || it->second.state != State::Granted) return std::nullopt;
    it->second.state = State::Receiving;
    return it->second.size;
}

bool UploadSlots::fill(QByteArrayView token, QByteArray bytes) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(QString::fromLatin1(token));
    // The slot may be gone through clear, take or expiry while the body was on its way. A false
    // return changes nothing, so a slot still Receiving waits for abandon or expiry.
    if (it == slots_.end() || it->second.state != State::Receiving || bytes.size() != it->second.size) return false;
    it->second.state = State::Arrived;
    it->second.bytes = std::move(bytes);
    // The time-out starts anew, giving the call a full period to pick the argument up.
    it->second.at = now_();
    return true;
}

void UploadSlots::abandon(QByteArrayView token) {
    std::lock_guard lock(mutex_);
    auto it = slots_.find(QString::fromLatin1(token));
    // An Arrived slot stays, so abandoning after a successful fill does not lose the bytes.
    if (it != slots_.end() && it->second.state == State::Receiving) slots_.erase(it);
}

std::optional<UploadSlots::Arrived> UploadSlots::take(const QString& token) {
    std::lock_guard lock(mutex_);
    expireLocked(now_());
    auto it = slots_.find(token);
    if (it == slots_.end()) return std::nullopt;
    // A call names its slot once: whatever state the slot is in, it ends here.
    std::optional<Arrived> out;
    if (it->second.state == State::Arrived) out = Arrived{it->second.kind, std::move(it->second.bytes)};
    slots_.erase(it);
    return out;
}

std::optional<std::chrono::milliseconds> UploadSlots::expire() {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    expireLocked(now);
    if (slots_.empty()) return std::nullopt;
    Clock::time_point oldest = Clock::time_point::max();
    for (const auto& [token, slot] : slots_) oldest = std::min(oldest, slot.at);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(oldest + timeout_ - now);
    // The cast rounds down, so the extra millisecond keeps a timer from firing just before the
    // slot is due. A slot 5 s old with a 20 s time-out gives 15001.
    return std::max(left, std::chrono::milliseconds(1)) + std::chrono::milliseconds(1);
}

// The caller must hold mutex_, which is not recursive.
void UploadSlots::expireLocked(Clock::time_point now) {
    // A Receiving slot is bounded by its connection's own time-out; it is dropped here too in
    // case the connection outlives it.
    tokens::dropExpired(slots_, now, timeout_);
}

void UploadSlots::clear() {
    std::lock_guard lock(mutex_);
    slots_.clear();
}

std::size_t UploadSlots::size() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

}  // namespace quorvane
