#pragma once
// What the update service answers, decoded from the body read so far. Only the first JSON
// value of a body counts; bytes after it are never looked at.
#include "base/result.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace quorvane {

/// The answer to "is there a newer version?". Missing keys leave false or empty text.
struct UpdateInfo {
    bool newer = false;
    QString latestVersion;
    QString changelog;
    QString downloadUrl;

    /// All four keys, always: newer, latest_version, changelog, download_url.
    QJsonObject toJson() const;
};

namespace updatecheck {

/// A body of a status below 400 as an UpdateInfo. `cut` says the body went on past what was
/// read, so a value that ends early was cut off rather than sent short.
Result<UpdateInfo> decodeUpdateInfo(const QByteArray& body, bool cut);

/// The failure for a status of 400 or above: the service's own error (its code, then its
/// message in parentheses when there is one) when the body holds one with a code, else the
/// status line ("404 Not Found").
Error serviceFailure(int status, const QByteArray& reason, const QByteArray& body);

}  // namespace updatecheck
}  // namespace quorvane
