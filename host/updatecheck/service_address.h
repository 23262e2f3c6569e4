#pragma once
// Where the update check goes: the service's origin (https, or http on this machine only),
// the check's address below it, and which redirects may be followed.
#include "base/result.h"

#include <QString>
#include <QUrl>

namespace quorvane::updatecheck {

/// The origin the program asks: $QUORVANE_UPDATE_URL when set (for tests against a local
/// service), else the build's setting.
QString serviceOrigin();

/// `origin` as a base address: an https origin, or http for a loopback host (127.0.0.0/8,
/// ::1, "localhost"); no path beyond "/", no query, fragment or user. A trailing "/" is
/// dropped.
Result<QUrl> baseAddress(const QString& origin);

/// base + "/api/v1/update/check?product=…&version=…", both values percent-encoded.
QUrl checkAddress(const QUrl& base, const QString& product, const QString& version);

/// Whether a redirect from `from` to `to` may be followed: to https, or to http on a
/// loopback host when the exchange is still on http; never from https down to http.
bool redirectAllowed(const QUrl& from, const QUrl& to);

}  // namespace quorvane::updatecheck
