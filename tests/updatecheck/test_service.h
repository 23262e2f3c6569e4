#pragma once
// A scripted HTTP service on 127.0.0.1 for the update client's tests, on a thread of its own.
// Each request is handed with its connection to the test's answer function, which writes
// whatever bytes it likes (or nothing at all).
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QTcpServer;
class QTcpSocket;

namespace quorvane::testing {

struct ServiceRequest {
    QByteArray method;
    QByteArray target;  // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;  // what came after the headers in the same reads
};

class TestService {
public:
    /// Runs on the service's thread for each request; `socket` stays open until the answer
    /// closes it or the client goes away.
    using Answer = std::function<void(const ServiceRequest&, QTcpSocket& socket)>;

    /// Listens on `address` (this machine's loopback unless a test needs another), any free port.
    explicit TestService(Answer answer, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
    ~TestService();

    /// "http://127.0.0.1:<port>"
    QString origin() const;
    quint16 port() const;
    std::vector<ServiceRequest> requests() const;

private:
    void accept();

    Answer answer_;
    QThread thread_;
    QObject anchor_;  // lives on thread_: calls made there are queued to it
    QTcpServer* server_ = nullptr;  // lives on thread_
    mutable std::mutex mutex_;
    std::vector<ServiceRequest> requests_;
};

/// A whole response: status line, Content-Length, the extra header lines, the body; with
/// `close` it says the connection closes after it (the answer then closes it).
QByteArray response(const QByteArray& statusLine, const QByteArray& body, const QByteArray& extraHeaders = {},
                    bool close = true);

}  // namespace quorvane::testing
