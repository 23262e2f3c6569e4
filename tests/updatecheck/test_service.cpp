#include "test_service.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace quorvane::testing {

QByteArray response(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extraHeaders) {
    return "HTTP/1.1 " + statusLine + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

TestService::TestService(Answer answer) : answer_(std::move(answer)) {
    anchor_.moveToThread(&thread_);
    thread_.start();
    // The server is made on the service thread, so its sockets live and answer there.
    QMetaObject::invokeMethod(
        &anchor_,
        [this] {
            server_ = new QTcpServer();
            server_->listen(QHostAddress::LocalHost, 0);
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] { accept(); });
        },
        Qt::BlockingQueuedConnection);
}

TestService::~TestService() {
    QMetaObject::invokeMethod(&anchor_, [this] { delete server_; }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

QString TestService::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_->serverPort()); }

std::vector<ServiceRequest> TestService::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void TestService::accept() {
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto answered = std::make_shared<bool>(false);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, answered] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (*answered || end < 0) return;
            *answered = true;
            ServiceRequest request;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            request.method = first.value(0);
            request.target = first.value(1);
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0) request.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            request.body = buffer->mid(end + 4);
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            answer_(request, *socket);
        });
    }
}

}  // namespace quorvane::testing
