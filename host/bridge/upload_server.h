#pragma once
// The loopback endpoint the page posts large call arguments to. It listens on 127.0.0.1 only,
// on a port the system picks, from the first time an address is asked for; until then
// nothing listens. Each connection carries one request (see UploadReceiver): a POST, or a
// WebSocket opening followed by one binary message; it is answered and closed; a sender
// slower than the time-out is cut off. GUI thread.
#include "bridge/upload_request.h"
#include "bridge/upload_slots.h"

#include <QObject>
#include <QTimer>

class QTcpServer;
class QTcpSocket;

namespace quorvane {

class UploadServer : public QObject {
    Q_OBJECT
public:
    // How long a connection may take to deliver its whole request.
    static constexpr int kRequestTimeoutMs = 10000;
    // Connections open at once; more are closed at once.
    static constexpr int kMaxConnections = 8;

    UploadServer(UploadSlots& uploads, UploadRules rules, QObject* parent = nullptr);
    ~UploadServer() override;

    // "http://127.0.0.1:<port><prefix>", listening from now on; empty if it cannot listen.
    QString baseAddress();
    // Keeps the slot expiry running while slots are open (and only then).
    void slotsChanged();
    const UploadRules& rules() const { return rules_; }
    // For tests: a shorter time-out than kRequestTimeoutMs.
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }

private:
    void accept();
    void serve(QTcpSocket* socket);

    UploadSlots& slots_;
    UploadRules rules_;
    QTcpServer* server_ = nullptr;
    QTimer expiry_;
    int open_ = 0;
    int requestTimeoutMs_ = kRequestTimeoutMs;
};

// The response to an upload: `status` with the CORS header the page needs to read it.
QByteArray uploadResponse(int status, const QByteArray& origin);

}  // namespace quorvane
