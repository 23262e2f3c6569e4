/*
 * Runs a small HTTP server on its own thread, so a test can block while its requests are answered.
 * The constructor starts the thread and builds the server there; each connection then gathers
 * bytes, cuts them into requests, records each one and passes it to the answer function. The list
 * of requests is shared with the test's thread under a mutex.
 */
#include "test_service.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvane::testing {

// Each extra header line must bring its own CRLF, since the blank line that ends the headers
// follows directly.
QByteArray response(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extraHeaders, bool close) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
           (close ? QByteArray("Connection: close\r\n") : QByteArray()) + extraHeaders + "\r\n" + body;
}

TestService::TestService(Answer answer, const QHostAddress& address) : answer_(std::move(answer)) {
    anchor_.moveToThread(&thread_);
    thread_.start();
    // The server is made on the service thread, so its sockets live and answer there.
    QMetaObject::invokeMethod(
        &anchor_,
        [this, address] {
            server_ = new QTcpServer();
            // Port 0 lets the system pick a free one, which port() reports.
            server_->listen(address, 0);
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
        },
        Qt::BlockingQueuedConnection);
}

TestService::~TestService() {
    // Deleted on its own thread, along with the sockets it owns, so this must come before quit()
    // ends the event loop that runs the call.
    QMetaObject::invokeMethod(&anchor_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString TestService::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

quint16 TestService::port() const { return server_->serverPort(); }

std::vector<ServiceRequest> TestService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestService::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        // Shared by the connection's reads, because a request's headers may arrive in pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // A connection may carry several requests one after the other (redirects on a kept
        // connection); each is answered in turn.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // The state is checked each round because the answer may have closed the connection.
            for (qsizetype end; socket->state() == QAbstractSocket::ConnectedState && (end = buffer->indexOf("\r\n\r\n")) >= 0;) {
                ServiceRequest request;
                const QList<QByteArray> lines = buffer->left(end).split('\n');
                const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
                request.method = first.value(0);
                request.target = first.value(1);
                qsizetype length = 0;
                for (qsizetype i = 1; i < lines.size(); ++i) {
                    const qsizetype colon = lines[i].indexOf(':');
                    if (colon <= 0) continue;
                    // Split at the first colon only, so "Host: localhost:80" keeps "localhost:80"
                    // as its value.
                    request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
                    if (request.headers.last().first.toLower() == "content-length") length = request.headers.last().second.toLongLong();
                }
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                {
                    // Recorded before answering, so a client that has its answer finds the request
                    // listed. The lock ends first, so the answer may call requests().
                    std::lock_guard lock(mutex_);
                    requests_.push_back(request);
                }
                answer_(request, *socket);
            }
        });
    }
}

}  // namespace quorvane::testing
