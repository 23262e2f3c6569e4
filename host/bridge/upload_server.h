#pragma once
// The loopback endpoint the page sends large call arguments to, built on Qt's WebSocket
// server. It listens on 127.0.0.1 only, on a port the system picks, from the first time an
// address is asked for; until then nothing listens. Each connection carries one argument: a
// WebSocket opened from the page's origin on <prefix><token of a granted slot>, then one
// binary message of exactly the slot's size. The endpoint closes with 1000 once the message
// arrived whole, with another code (UploadClose) when it refuses; a connection slower than
// the time-out is cut off. GUI thread.
#include "bridge/upload_slots.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>

class QUrl;
class QWebSocket;
class QWebSocketServer;

namespace quorvane {

// What the endpoint accepts.
struct UploadRules {
    QByteArray pathPrefix = "/__upload/";  // the token follows it
    QByteArray origin;                     // the page's own origin, e.g. "quorvane://app"
    qint64 maxBodyBytes = 256LL << 20;
};

// The codes the endpoint closes a connection with; the page rejects the call with the code.
enum UploadClose : quint16 {
    Normal = 1000,           // the message arrived whole
    UnsupportedData = 1003,  // a text message
    PolicyViolation = 1008,  // unknown, used or expired token; not the granted size; too slow
    TooBig = 1009,           // more bytes than granted (Qt's own check closes with it too)
    TryAgainLater = 1013,    // too many connections open
};

class UploadServer : public QObject {
    Q_OBJECT
public:
    // How long an open WebSocket may take to deliver its message.
    static constexpr int kRequestTimeoutMs = 10000;
    // How long a connection may take to finish its opening request (Qt closes it then).
    static constexpr int kHandshakeTimeoutMs = 2000;
    // WebSockets open at once; more are closed at once.
    static constexpr int kMaxConnections = 8;

    UploadServer(UploadSlots& uploads, UploadRules rules, QObject* parent = nullptr);
    ~UploadServer() override;

    // The port it listens on from now on; 0 if it cannot listen.
    quint16 listen();
    // "ws://127.0.0.1:<port><prefix>", listening from now on; empty if it cannot listen.
    QString baseAddress();
    // Keeps the slot expiry running while slots are open (and only then).
    void slotsChanged();
    const UploadRules& rules() const { return rules_; }
    // For tests: a shorter time-out than kRequestTimeoutMs.
    void setRequestTimeout(int ms) { requestTimeoutMs_ = ms; }

private:
    void accept();
    void serve(QWebSocket* socket);

    UploadSlots& slots_;
    UploadRules rules_;
    QWebSocketServer* server_ = nullptr;
    QTimer expiry_;
    int open_ = 0;
    int requestTimeoutMs_ = kRequestTimeoutMs;
};

// Whether `token` has the form the slots hand out (32 lowercase hex digits).
bool isTokenShaped(QByteArrayView token);

// The token a WebSocket opening's address names: its path is `prefix` and a token-shaped
// name, with no query and no fragment; empty for anything else.
QByteArray uploadTokenOf(const QUrl& url, const QByteArray& prefix);

}  // namespace quorvane
