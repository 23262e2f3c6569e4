#include "updatecheck/update_client.h"

#include "updatecheck/service_address.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <optional>

namespace quorvane {
namespace {

// What the exchange brought back: the last response's status line and its body up to the limit.
struct Response {
    int status = 0;
    QByteArray reason;
    QByteArray body;
    bool cut = false;  // the body went on past the limit
};

// Errors of the network and protocol layers are transport failures; the content and server
// ranges are only HTTP statuses of 400 and above, whose body is read.
bool transportError(QNetworkReply::NetworkError error) {
    if (error == QNetworkReply::NoError) return false;
    const int code = int(error);
    return !((code >= 201 && code <= 299) || (code >= 401 && code <= 499));
}

QString seconds(std::chrono::milliseconds ms) {
    return ms.count() % 1000 == 0 ? QStringLiteral("%1 s").arg(ms.count() / 1000) : QStringLiteral("%1 ms").arg(ms.count());
}

// One check's GET, redirects included, on the calling thread's own event loop. A manager of
// its own: nothing is shared between checks (no cache, no cookies) and the GUI thread's loop
// is never needed. The requests carry no headers of ours, only the ones Qt always sends.
class Fetch {
public:
    explicit Fetch(std::chrono::milliseconds deadline) : deadline_(deadline) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            stop(QStringLiteral("timed out after ") + seconds(deadline_));
        });
    }

    // The last response, or why there is none (the text after "GET <address>: ").
    Result<Response> run(const QUrl& url) {
        timer_.start(deadline_);
        send(url);
        loop_.exec();
        timer_.stop();
        if (failure_) return Error(*failure_);
        response_.status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response_.reason = reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
        if (!response_.cut && (transportError(reply_->error()) || response_.status == 0)) return Error(reply_->errorString());
        return response_;
    }

private:
    void send(const QUrl& url) {
        current_ = url;
        response_ = {};
        QNetworkRequest request(url);
        // Redirects are followed here, one request each, so every target is checked before
        // anything is sent to it (Qt 6.4's own verified following also loses the request
        // after the second redirect of a chain).
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (reply_) reply_->deleteLater();
        reply_ = manager_.get(request);
        // Qt stops reading from the socket once this much waits unread, so a long body is never
        // taken in beyond the limit and one buffer.
        reply_->setReadBufferSize(64 * 1024);
        QObject::connect(reply_, &QNetworkReply::readyRead, &guard_, [this] { drain(); });
        QObject::connect(reply_, &QNetworkReply::finished, &guard_, [this] { finished(); });
    }

    void drain() {
        while (!response_.cut && reply_->bytesAvailable() > 0) {
            if (response_.body.size() >= UpdateClient::kBodyLimit) {
                response_.cut = true;
                reply_->abort();
                return;
            }
            response_.body += reply_->read(UpdateClient::kBodyLimit - response_.body.size());
        }
    }

    void stop(const QString& why) {
        failure_ = why;
        reply_->abort();
        loop_.quit();
    }

    void finished() {
        if (failure_ || response_.cut) return loop_.quit();
        drain();
        const QVariant target = reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
        const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (response_.cut || !target.isValid() || status < 300 || status > 399) return loop_.quit();

        const QUrl next = current_.resolved(target.toUrl());
        if (!updatecheck::redirectAllowed(current_, next))
            return stop(QStringLiteral("refused to follow the redirect to \"%1\"").arg(next.toString(QUrl::FullyEncoded)));
        if (++redirects_ > UpdateClient::kMaxRedirects)
            return stop(QStringLiteral("stopped after %1 redirects").arg(UpdateClient::kMaxRedirects));
        send(next);
    }

    const std::chrono::milliseconds deadline_;
    QNetworkAccessManager manager_;
    QEventLoop loop_;
    QTimer timer_;
    QNetworkReply* reply_ = nullptr;  // the manager's child
    QUrl current_;
    int redirects_ = 0;
    Response response_;
    std::optional<QString> failure_;
    // Last, so it goes first: the replies' signals no longer reach this object once the
    // manager takes its replies down with it.
    QObject guard_;
};

}  // namespace

UpdateClient::UpdateClient(QString product, QString version, const QString& origin, std::chrono::milliseconds deadline)
    : address_(QUrl()), deadline_(deadline) {
    Result<QUrl> base = updatecheck::baseAddress(origin);
    if (base.ok()) address_ = updatecheck::checkAddress(*base, product, version);
    else address_ = base.error();
}

Result<UpdateInfo> UpdateClient::CheckUpdate() const {
    if (!address_.ok()) return address_.error();
    Result<Response> response = Fetch(deadline_).run(*address_);
    if (!response.ok())
        return Error(QStringLiteral("GET \"%1\": %2").arg(address_->toString(QUrl::FullyEncoded), response.error().text()));
    if (response->status >= 400) return updatecheck::serviceFailure(response->status, response->reason, response->body);
    Result<UpdateInfo> info = updatecheck::decodeUpdateInfo(response->body, response->cut);
    if (!info.ok()) return Error::wrap(QStringLiteral("decode the update answer"), info.error());
    return info;
}

}  // namespace quorvane
