#pragma once
// What every call of a desktop portal shares: a bus connection of the caller's own, the
// Request object the answer comes on, and a bounded wait for that answer.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include "platform/xdg/portal_answer.h"

namespace quorvane::platform {

inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

/// A session-bus connection of its own, closed when this goes. Signals for it are delivered to
/// receivers in the thread that waits, not to whatever thread holds the shared connection, and
/// what a portal ties to a connection (a request, a session) ends with it.
class PortalBus {
public:
    PortalBus();
    ~PortalBus();
    PortalBus(const PortalBus&) = delete;
    PortalBus& operator=(const PortalBus&) = delete;

    QDBusConnection& bus() { return bus_; }
    bool connected() const { return bus_.isConnected(); }

private:
    QString name_;
    QDBusConnection bus_;
};

/// A fresh token for a request's or a session's object path: letters and digits only.
QString portalToken();

/// The path the portal gives an object of this connection named `token` under `kind`
/// ("request", "session"), known before the call so an answer cannot come before we listen.
QString portalObjectPath(const QDBusConnection& bus, const QString& kind, const QString& token);

struct PortalReply {
    enum class Outcome {
        Answered,    // the Response came: code and results
        CallFailed,  // the method call itself failed: callError (empty when it timed out)
        NoAnswer,    // no Response within the time
    };
    Outcome outcome = Outcome::NoAnswer;
    QString callError;
    uint code = 2;  // 0 success, 1 cancelled by the user, 2 refused otherwise
    QVariantMap results;
    bool asked = false;  // the wait took the desktop to be asking the user (see PortalWait)
    int waitedMs = 0;    // NoAnswer: the whole wait
};

/// Sends `call`, whose options carry `token` as "handle_token", and waits for its Response
/// in a loop of this thread's own: at most `timeoutMs` for the call and as long again for the
/// answer.
PortalReply portalRequest(QDBusConnection& bus, const QDBusMessage& call, const QString& token, int timeoutMs);

/// The same with the wait `wait` plans: at most `wait.answerMs` for the call, and for the
/// answer as long, or where the desktop may ask the user and has not answered after
/// `wait.askedAfterMs`, `wait.asked` and up to `wait.questionMs` in all. A request left
/// unanswered is closed.
PortalReply portalRequest(QDBusConnection& bus, const QDBusMessage& call, const QString& token, const PortalWait& wait);

/// Whether the session bus has the portal interface `interface` (its version answers); at
/// most `timeoutMs`.
bool portalInterfaceAvailable(const QString& interface, int timeoutMs);

}  // namespace quorvane::platform
