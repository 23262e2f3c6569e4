#pragma once
// The one-time tokens the host hands the page (parked results, upload slots, chosen save
// files), and the expiry their tables share.
#include <QRandomGenerator>
#include <QString>

namespace quorvane::tokens {

/// 128 random bits from the system's generator as 32 hexadecimal digits.
inline QString random() {
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString token;
    for (quint32 w : words) token += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return token;
}

/// Drops every entry of `table` (token → entry with a time point `at`) older than `timeout`.
template <typename Table, typename TimePoint, typename Duration>
void dropExpired(Table& table, TimePoint now, Duration timeout) {
    for (auto it = table.begin(); it != table.end();) {
        if (now - it->second.at > timeout) it = table.erase(it);
        else ++it;
    }
}

}  // namespace quorvane::tokens
