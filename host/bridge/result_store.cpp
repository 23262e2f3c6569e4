/*
 * Keeps results in a map behind one mutex until their token is presented. No timer runs here:
 * parking and taking sweep out overdue entries first, and expire() does the same on request.
 */
#include "bridge/result_store.h"

#include "base/token.h"

namespace quorvane {

QString ResultStore::park(platform::BigBuffer body, QByteArray mimeType) {
    const QString token = tokens::random();

    std::lock_guard lock(mutex_);
    const auto now = now_();
    expireLocked(now);
    entries_[token] = Entry{{std::move(body), std::move(mimeType)}, now};
    return token;
}

std::optional<ResultStore::Parked> ResultStore::take(const QString& token) {
    std::lock_guard lock(mutex_);
    expireLocked(now_());
    auto it = entries_.find(token);
    if (it == entries_.end()) return std::nullopt;
    Parked parked = std::move(it->second.parked);
    // Erased under the same lock as the lookup, so of two takes with one token only the first gets
    // the body.
    entries_.erase(it);
    return parked;
}

void ResultStore::expire() {
    std::lock_guard lock(mutex_);
    expireLocked(now_());
}

void ResultStore::expireLocked(Clock::time_point now) {
    tokens::dropExpired(entries_, now, timeout_);
}

void ResultStore::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

std::size_t ResultStore::size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

}  // namespace quorvane
