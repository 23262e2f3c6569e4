#pragma once
// The update service client: made once when the host starts, it asks the service whether a
// newer version than this one exists, one GET per check and nothing kept between checks.
// A check blocks only the thread that calls it (the bridge runs each call on a thread of its
// own); it never needs the GUI thread.
#include "updatecheck/update_info.h"

#include <QString>
#include <QUrl>

#include <chrono>

namespace quorvane {

class UpdateClient {
public:
    /// The whole exchange (connecting, sending, redirects, reading the body) ends by then.
    static constexpr std::chrono::milliseconds kDeadline{15000};
    /// Bytes of a body that are read at most; the rest is never read.
    static constexpr qint64 kBodyLimit = 1024 * 1024;
    static constexpr int kMaxRedirects = 10;

    /// `origin` is the service's base address; one that is not accepted (see
    /// updatecheck::baseAddress) makes every check fail with the reason, without a request.
    /// `deadline` is shortened only by tests.
    UpdateClient(QString product, QString version, const QString& origin, std::chrono::milliseconds deadline = kDeadline);

    // ---- bound operation ----
    Result<UpdateInfo> CheckUpdate() const;

    /// The address a check asks, or why there is none.
    const Result<QUrl>& address() const { return address_; }
    std::chrono::milliseconds deadline() const { return deadline_; }

private:
    Result<QUrl> address_;
    std::chrono::milliseconds deadline_;
};

}  // namespace quorvane
