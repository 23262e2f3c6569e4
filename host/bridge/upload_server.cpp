#include "bridge/upload_server.h"

#include <QHostAddress>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <algorithm>
#include <memory>

namespace quorvane {

bool isTokenShaped(QByteArrayView token) {
    return token.size() == 32 &&
           std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

UploadServer::UploadServer(UploadSlots& uploads, UploadRules rules, QObject* parent)
    : QObject(parent), slots_(uploads), rules_(std::move(rules)) {
    expiry_.setSingleShot(true);
    connect(&expiry_, &QTimer::timeout, this, [this] { slotsChanged(); });
}

// Open connections (children of the listening server) end, giving their slots up, while the
// rules and the slots they use are still here.
UploadServer::~UploadServer() { delete server_; }

quint16 UploadServer::listen() {
    if (!server_) {
        auto* server = new QWebSocketServer(QString(), QWebSocketServer::NonSecureMode, this);
        server->setHandshakeTimeout(kHandshakeTimeoutMs);
        // Decided on the opening request, before anything after it is read: only the page's
        // origin opens a WebSocket; any other gets "403" and the connection is closed.
        connect(server, &QWebSocketServer::originAuthenticationRequired, this,
                [this](QWebSocketCorsAuthenticator* cors) {
                    cors->setAllowed(!rules_.origin.isEmpty() && cors->origin() == QLatin1String(rules_.origin));
                });
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            delete server;
            return 0;
        }
        connect(server, &QWebSocketServer::newConnection, this, &UploadServer::accept);
        server_ = server;
    }
    return server_->serverPort();
}

QString UploadServer::baseAddress() {
    const quint16 port = listen();
    if (port == 0) return {};
    return QStringLiteral("ws://127.0.0.1:%1%2").arg(port).arg(QString::fromLatin1(rules_.pathPrefix));
}

// Nothing here notices a grant, so whoever opens a slot has to call this for the timer to start.
// Each call replaces the wait already running.
void UploadServer::slotsChanged() {
    // Dropping expired slots needs a clock only while some slot is open.
    if (const auto next = slots_.expire()) expiry_.start(int(next->count()));
    else expiry_.stop();
}

void UploadServer::accept() {
    while (QWebSocket* socket = server_->nextPendingConnection()) {
        if (open_ >= kMaxConnections) {
            connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
            socket->close(QWebSocketProtocol::CloseCode(TryAgainLater), QStringLiteral("too many uploads at once"));
            continue;
        }
        serve(socket);
    }
}

QByteArray uploadTokenOf(const QUrl& url, const QByteArray& prefix) {
    if (url.hasQuery() || url.hasFragment()) return {};
    const QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
    if (!path.startsWith(prefix)) return {};
    QByteArray token = path.sliced(prefix.size());
    return isTokenShaped(token) ? token : QByteArray();
}

void UploadServer::serve(QWebSocket* socket) {
    ++open_;
    // Per connection: the slot it claimed, and how far it got.
    struct Upload {
        QByteArray token;
        qint64 size = -1;
        bool ended = false;
    };
    auto upload = std::make_shared<Upload>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);

    connect(socket, &QWebSocket::disconnected, this, [this, socket, upload, deadline] {
        deadline->stop();
        // Cut off or closed by the page before its message was whole.
        if (!upload->ended && !upload->token.isEmpty()) slots_.abandon(upload->token);
        upload->ended = true;
        slotsChanged();
        --open_;
        socket->deleteLater();
    });

    // Ends the connection once with `code`; any code but Normal gives the slot up.
    auto end = [this, socket, upload, deadline](UploadClose code, const char* reason) {
        if (upload->ended) return;
        upload->ended = true;
        deadline->stop();
        if (code != Normal && !upload->token.isEmpty()) slots_.abandon(upload->token);
        socket->close(QWebSocketProtocol::CloseCode(code), QString::fromLatin1(reason));
        slotsChanged();
    };

    // The token counts as used from here on, however the rest goes. Qt reads what follows the
    // opening request only on a later read of the socket (bytes a client sent along with its
    // opening wait for more to come, or for the deadline), so the limits below hold from the
    // message's first byte.
    const QByteArray token = uploadTokenOf(socket->requestUrl(), rules_.pathPrefix);
    const std::optional<qint64> size = token.isEmpty() ? std::nullopt : slots_.claim(token);
    if (!size) return end(PolicyViolation, "unknown, used or expired token");
    upload->token = token;
    upload->size = *size;
    if (*size > rules_.maxBodyBytes) return end(TooBig, "slot larger than the endpoint's limit");
    socket->setMaxAllowedIncomingMessageSize(quint64(*size));
    socket->setMaxAllowedIncomingFrameSize(quint64(*size));

    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, upload, end](const QByteArray& message) {
        // Once the connection is ending (its message arrived, or it was refused), nothing
        // more is taken from it.
        if (upload->ended) return;
        if (message.size() != upload->size) return end(PolicyViolation, "message not the granted size");
        if (!slots_.fill(upload->token, message)) return end(PolicyViolation, "the slot is gone");
        end(Normal, "");
    });
    // Refused at its first frame, before the rest of a text is gathered.
    connect(socket, &QWebSocket::textFrameReceived, this, [end] { end(UnsupportedData, "a text message"); });
    connect(deadline, &QTimer::timeout, this, [end] { end(PolicyViolation, "timed out"); });
    deadline->start(requestTimeoutMs_);
}

}  // namespace quorvane
