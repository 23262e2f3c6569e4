/*
 * Makes a portal's asynchronous answer look like an ordinary blocking call. portalRequest listens
 * on the path the Request object should get, sends the call, then runs a local event loop until
 * the Response signal or a timer ends it. The token passed in must be the one inside the call's
 * options, or the expected path is wrong. One clock starts before the call, so time spent on the
 * call comes off the wait for the answer.
 */
#include "platform/xdg/portal_request.h"

#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include "platform/xdg/portal_response.h"

namespace quorvane::platform {
namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

/// Runs the waiter's loop until the answer comes or `ms` pass.
void waitFor(PortalResponse& waiter, int ms) {
    // Quitting a loop that is not yet running has no effect, so an answer already in must be
    // caught here or exec would last the full time.
    if (waiter.answered || ms <= 0) return;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &waiter.loop, &QEventLoop::quit);
    timer.start(ms);
    waiter.loop.exec();
}

QString uniqueConnectionName() {
    // Qt hands back the existing connection when a name is reused, so two PortalBus objects with
    // one name would share a connection and the first to go would take the name from the other.
    return QStringLiteral("quorvane-portal-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
}

}  // namespace

PortalBus::PortalBus()
    : name_(uniqueConnectionName()), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}

// This drops Qt's reference by name; the connection closes once `bus_` and any copies of it are
// gone too.
PortalBus::~PortalBus() { QDBusConnection::disconnectFromBus(name_); }

QString portalToken() { return QStringLiteral("quorvane%1").arg(QRandomGenerator::global()->generate(), 0, 16); }

QString portalObjectPath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    // The unique name loses its colon and its dots become underscores: for ":1.42", kind "request"
    // and token "quorvane1a" the path ends in "/request/1_42/quorvane1a".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/%2/%3/%4").arg(kPortalPath, kind, sender, token);
}

PortalReply portalRequest(QDBusConnection& bus, const QDBusMessage& call, const QString& token, int timeoutMs) {
    PortalWait wait;
    wait.answerMs = timeoutMs;
    return portalRequest(bus, call, token, wait);
}

PortalReply portalRequest(QDBusConnection& bus, const QDBusMessage& call, const QString& token, const PortalWait& wait) {
    // A QObject on the stack: its signal connections end when this function returns, so a Response
    // that comes later reaches no dead receiver.
    PortalResponse waiter;
    const QString expected = portalObjectPath(bus, QStringLiteral("request"), token);
    bus.connect(kPortalService, expected, kRequest, QStringLiteral("Response"), &waiter,
                SLOT(onResponse(uint, QVariantMap)));

    QElapsedTimer clock;
    clock.start();
    PortalReply reply;
    const QDBusMessage handle = bus.call(call, QDBus::Block, wait.answerMs);
    if (handle.type() != QDBusMessage::ReplyMessage) {
        reply.outcome = PortalReply::Outcome::CallFailed;
        reply.callError = handle.errorMessage();
        return reply;
    }
    // The request object may live elsewhere than asked (portals before version 0.9).
    const QList<QVariant> args = handle.arguments();
    const QString given = args.isEmpty() ? QString() : args.first().value<QDBusObjectPath>().path();
    const QString path = given.isEmpty() ? expected : given;
    if (path != expected)
        bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), &waiter,
                    SLOT(onResponse(uint, QVariantMap)));

    if (wait.mayAsk) {
        // With the default times, a call that took 200 ms leaves 500 ms here; if nothing comes,
        // the second wait gets what is left of 30000 ms, about 29300.
        waitFor(waiter, wait.askedAfterMs - int(clock.elapsed()));
        if (!waiter.answered) {
            // The desktop is asking the user: a person needs longer than a desktop does.
            reply.asked = true;
            // Runs on the waiting thread, so a slow callback uses up question time and holds back
            // the handling of the answer.
            if (wait.asked) wait.asked();
            waitFor(waiter, wait.questionMs - int(clock.elapsed()));
        }
    } else {
        waitFor(waiter, wait.answerMs - int(clock.elapsed()));
    }
    if (!waiter.answered) {
        // Withdrawn, so the portal drops it. GNOME leaves its question on the screen even so,
        // but an answer given there now decides nothing: the next shot asks again.
        bus.call(QDBusMessage::createMethodCall(kPortalService, path, kRequest, QStringLiteral("Close")), QDBus::NoBlock);
        // The planned limit, not a measured time; the outcome keeps its default, NoAnswer.
        reply.waitedMs = reply.asked ? wait.questionMs : wait.answerMs;
        return reply;
    }
    reply.outcome = PortalReply::Outcome::Answered;
    reply.code = waiter.code;
    reply.results = waiter.results;
    return reply;
}

bool portalInterfaceAvailable(const QString& interface, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << interface << QStringLiteral("version");
    // Any normal reply counts, whatever the version's value; an error, a timeout included, means
    // the interface is not available.
    const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace quorvane::platform
