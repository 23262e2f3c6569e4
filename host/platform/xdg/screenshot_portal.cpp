#include "platform/xdg/screenshot_portal.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <QVariantMap>

#include <unistd.h>

#include "platform/xdg/portal_file.h"
#include "platform/xdg/portal_response.h"

namespace quorvane::platform {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

/// The path the portal gives the request for `token`, known before the call so the answer
/// cannot come before we listen for it.
QString requestPath(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

PortalAnswer failed(const QString& detail) {
    PortalAnswer answer;
    answer.detail = detail;
    return answer;
}

/// Runs the waiter's loop until the answer comes or `ms` pass.
void waitFor(PortalResponse& waiter, int ms) {
    if (waiter.answered || ms <= 0) return;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &waiter.loop, &QEventLoop::quit);
    timer.start(ms);
    waiter.loop.exec();
}

}  // namespace

bool screenshotPortalAvailable(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kScreenshot << QStringLiteral("version");
    const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

PortalAnswer portalScreenshot(const QString& parentWindow, const PortalWait& wait) {
    // A connection of this call's own: its answer is delivered to this thread's loop.
    const QString name = QStringLiteral("quorvane-portal-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect{name};
    if (!bus.isConnected()) return failed(QStringLiteral("no session bus"));

    const QString token = QStringLiteral("quorvane%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    PortalResponse waiter;
    bus.connect(kService, requestPath(bus, token), kRequest, QStringLiteral("Response"), &waiter,
                SLOT(onResponse(uint, QVariantMap)));

    QElapsedTimer clock;
    clock.start();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
    call << parentWindow
         << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    const QDBusMessage handle = bus.call(call, QDBus::Block, wait.answerMs);
    if (handle.type() != QDBusMessage::ReplyMessage)
        return failed(handle.errorMessage().isEmpty() ? QStringLiteral("no answer") : handle.errorMessage());
    // The request object may live elsewhere than asked (portals before version 0.9).
    const QList<QVariant> args = handle.arguments();
    const QString path = args.isEmpty() ? QString() : args.first().value<QDBusObjectPath>().path();
    if (!path.isEmpty() && path != requestPath(bus, token))
        bus.connect(kService, path, kRequest, QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));

    PortalAnswer answer;
    if (wait.mayAsk) {
        waitFor(waiter, wait.askedAfterMs - int(clock.elapsed()));
        if (!waiter.answered) {
            // The desktop is asking the user: a person needs longer than a desktop does.
            answer.asked = true;
            if (wait.asked) wait.asked();
            waitFor(waiter, wait.questionMs - int(clock.elapsed()));
        }
    } else {
        waitFor(waiter, wait.answerMs - int(clock.elapsed()));
    }
    if (!waiter.answered) {
        // Withdrawn, so the portal drops it. GNOME leaves its question on the screen even so,
        // but an answer given there now decides nothing: the next shot asks again.
        const QString request = path.isEmpty() ? requestPath(bus, token) : path;
        bus.call(QDBusMessage::createMethodCall(kService, request, kRequest, QStringLiteral("Close")), QDBus::NoBlock);
        answer.kind = PortalAnswer::Kind::Unanswered;
        answer.waitedMs = answer.asked ? wait.questionMs : wait.answerMs;
        return answer;
    }
    switch (waiter.code) {
        case 0: break;
        case 1: answer.kind = PortalAnswer::Kind::Cancelled; return answer;
        default: answer.kind = PortalAnswer::Kind::Refused; return answer;
    }
    Result<QByteArray> png = takePortalFile(waiter.results.value(QStringLiteral("uri")).toString(), ::getuid());
    if (!png.ok()) return failed(png.error().text());
    answer.kind = PortalAnswer::Kind::Picture;
    answer.png = std::move(png).value();
    return answer;
}

}  // namespace quorvane::platform
