#include "bridge/result_store.h"

#include <QRandomGenerator>

namespace quorvane {

QString ResultStore::park(platform::BigBuffer body, QByteArray mimeType) {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words) token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));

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
    entries_.erase(it);
    return parked;
}

void ResultStore::expire() {
    std::lock_guard lock(mutex_);
    expireLocked(now_());
}

void ResultStore::expireLocked(Clock::time_point now) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now - it->second.at > timeout_) it = entries_.erase(it);
        else ++it;
    }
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
