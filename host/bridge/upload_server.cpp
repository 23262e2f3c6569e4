/*
 * Runs a small HTTP endpoint on the loopback address that feeds each connection's bytes to its own
 * receiver and answers once. A connection goes from accept to serve, where the receiver's state
 * decides between reading on and finishing. Whether it ends by an answer, the deadline or a lost
 * peer, the slots are looked at again and the expiry timer reset. The connection count and timers
 * have no lock, so everything stays on one thread.
 */
#include "bridge/upload_server.h"

#include "bridge/upload_receiver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

namespace quorvane {

namespace {

const char* reasonPhrase(int status) {
    switch (status) {
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 413: return "Content Too Large";
    case 426: return "Upgrade Required";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    }
    return "Error";
}

}  // namespace

QByteArray uploadResponse(int status, const QByteArray& origin) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
           "\r\nAccess-Control-Allow-Origin: " + origin +
           "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

UploadServer::UploadServer(UploadSlots& uploads, UploadRules rules, QObject* parent)
    : QObject(parent), slots_(uploads), rules_(std::move(rules)) {
    expiry_.setSingleShot(true);
    connect(&expiry_, &QTimer::timeout, this, [this] { slotsChanged(); });
}

// Open connections (children of the listening server) end while the rules they read are
// still here.
UploadServer::~UploadServer() { delete server_; }

// The first successful call starts listening and later calls return the same port. server_ is set
// only after listen succeeds, so a failed call leaves nothing behind and the next one tries again.
QString UploadServer::baseAddress() {
    if (!server_) {
        auto* server = new QTcpServer(this);
        server->setMaxPendingConnections(kMaxConnections);
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            delete server;
            return {};
        }
        connect(server, &QTcpServer::newConnection, this, &UploadServer::accept);
        server_ = server;
    }
    return QStringLiteral("http://127.0.0.1:%1%2")
        .arg(server_->serverPort())
        .arg(QString::fromLatin1(rules_.pathPrefix));
}

// Nothing here notices a grant, so whoever opens a slot has to call this for the timer to start.
// Each call replaces the wait already running.
void UploadServer::slotsChanged() {
    // Dropping expired slots needs a clock only while some slot is open.
    if (const auto next = slots_.expire()) expiry_.start(int(next->count()));
    else expiry_.stop();
}

void UploadServer::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Refused before serve counts it, so open_ must not be decremented here: with eight open,
        // a ninth is aborted and the count stays at eight.
        if (open_ >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void UploadServer::serve(QTcpSocket* socket) {
    ++open_;
    // Shared by the handlers below, which keep the receiver alive as long as one of them exists.
    auto receiver = std::make_shared<UploadReceiver>(slots_, rules_);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);

    // Answers once (a status, or a close frame once a WebSocket is open), then closes; the
    // receiver gives its slot up unless the body arrived.
    auto finish = [this, socket, receiver, deadline] {
        // Stopping the deadline and dropping readyRead keeps a late time-out or further bytes from
        // causing a second answer.
        deadline->stop();
        disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // Pending reply bytes go out first, so that a close frame cannot overtake them.
        socket->write(receiver->takeReply());
        const bool done = receiver->state() == UploadReceiver::State::Done;
        if (receiver->webSocket())
            socket->write(ws::closeFrame(done ? quint16(ws::Normal) : receiver->refusal().closeCode));
        else
            socket->write(uploadResponse(done ? 204 : receiver->refusal().status, rules_.origin));
        // Closes only after the queued bytes are written, unlike abort.
        socket->disconnectFromHost();
        slotsChanged();
    };
    connect(socket, &QTcpSocket::readyRead, this, [socket, receiver, finish] {
        const UploadReceiver::State state = receiver->feed(socket->readAll());
        if (state == UploadReceiver::State::Reading) socket->write(receiver->takeReply());
        else finish();
    });
    connect(deadline, &QTimer::timeout, this, [receiver, finish] {
        receiver->abandon();
        finish();
    });
    // Also runs after finish; this is the one place where the count goes down.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, receiver] {
        receiver->abandon();
        slotsChanged();
        --open_;
        socket->deleteLater();
    });
    // Never restarted when bytes arrive, so it bounds the whole request and not the pause between
    // two packets.
    deadline->start(requestTimeoutMs_);
}

}  // namespace quorvane
