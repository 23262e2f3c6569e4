#include "updatecheck/update_client.h"

#include "updatecheck/service_address.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace quorvane {
namespace {

// What one GET brought back: a response (status line and the body up to the limit) or the
// reason there is none.
struct Exchange {
    int status = 0;
    QByteArray reason;
    QByteArray body;
    bool cut = false;  // the body went on past the limit
};

// Errors of the network and protocol layers (and redirect refusals) are transport failures;
// the content and server ranges are only HTTP statuses of 400 and above, whose body is read.
bool transportError(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::NoError) return false;
    const int code = int(error);
    return !((code >= 201 && code <= 299) || (code >= 401 && code <= 499));
}

QString seconds(std::chrono::milliseconds ms) {
    return ms.count() % 1000 == 0 ? QStringLiteral("%1 s").arg(ms.count() / 1000) : QStringLiteral("%1 ms").arg(ms.count());
}

Result<Exchange> get(const QUrl& url, std::chrono::milliseconds deadline) {
    const QString what = QStringLiteral("GET \"%1\"").arg(url.toString(QUrl::FullyEncoded));
    // A manager of this call's own, living on this thread: nothing is shared between checks
    // (no cache, no cookies) and the GUI thread's loop is never needed. The request carries
    // no headers of ours, only the ones Qt sends with every request.
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Qt follows redirects itself (never from https down to http) and tells each one first,
    // so one that leaves the allowed addresses is stopped before it is asked. (Qt 6.4's
    // user-verified policy loses the request after the second redirect of a chain.)
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(UpdateClient::kMaxRedirects);

    QNetworkReply* reply = manager.get(request);
    // Qt stops reading from the socket once this much waits unread, so a long body is never
    // taken in beyond the limit and one buffer.
    reply->setReadBufferSize(64 * 1024);

    Exchange exchange;
    QUrl current = url;
    QString refusedRedirect;
    bool timedOut = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);

    const auto drain = [&] {
        while (!exchange.cut && reply->bytesAvailable() > 0) {
            if (exchange.body.size() >= UpdateClient::kBodyLimit) {
                exchange.cut = true;
                reply->abort();
                return;
            }
            exchange.body += reply->read(UpdateClient::kBodyLimit - exchange.body.size());
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, drain);
    QObject::connect(reply, &QNetworkReply::redirected, [&](const QUrl& to) {
        if (!updatecheck::redirectAllowed(current, to)) {
            refusedRedirect = to.toString(QUrl::FullyEncoded);
            reply->abort();
            return;
        }
        current = to;
        exchange.body.clear();
    });
    QObject::connect(&timer, &QTimer::timeout, [&] {
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(deadline);
    if (!reply->isFinished()) loop.exec();
    timer.stop();
    if (!exchange.cut && !timedOut && refusedRedirect.isEmpty()) drain();

    if (timedOut) return Error(what + QStringLiteral(": timed out after ") + seconds(deadline));
    if (!refusedRedirect.isEmpty())
        return Error(what + QStringLiteral(": refused to follow the redirect to \"%1\"").arg(refusedRedirect));
    exchange.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    exchange.reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    if (!exchange.cut && (transportError(reply->error()) || exchange.status == 0))
        return Error(what + QStringLiteral(": ") + reply->errorString());
    return exchange;
}

}  // namespace

UpdateClient::UpdateClient(QString product, QString version, const QString& origin, std::chrono::milliseconds deadline)
    : address_(QUrl()), deadline_(deadline) {
    Result<QUrl> base = updatecheck::baseAddress(origin);
    if (base.ok()) address_ = updatecheck::checkAddress(*base, product, version);
    else address_ = base.error();
}

Result<UpdateInfo> UpdateClient::CheckUpdate() const {
    if (!address_.ok()) return address_.error();
    Result<Exchange> exchange = get(*address_, deadline_);
    if (!exchange.ok()) return exchange.error();
    if (exchange->status >= 400) return updatecheck::serviceFailure(exchange->status, exchange->reason, exchange->body);
    Result<UpdateInfo> info = updatecheck::decodeUpdateInfo(exchange->body, exchange->cut);
    if (!info.ok()) return Error::wrap(QStringLiteral("decode the update answer"), info.error());
    return info;
}

}  // namespace quorvane
