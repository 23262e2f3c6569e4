#include "platform/xdg/screenshot_portal.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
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

QString refusalText(uint code) {
    return code == 1 ? QStringLiteral("the user cancelled the screenshot")
                     : QStringLiteral("the desktop refused the screenshot");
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

Result<QByteArray> portalScreenshot(const QString& parentWindow, int timeoutMs) {
    // A connection of this call's own: its answer is delivered to this thread's loop.
    const QString name = QStringLiteral("quorvane-portal-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    struct Disconnect {
        QString name;
        ~Disconnect() { QDBusConnection::disconnectFromBus(name); }
    } disconnect{name};
    if (!bus.isConnected()) return Error::wrap(QStringLiteral("screenshot portal"), QStringLiteral("no session bus"));

    const QString token = QStringLiteral("quorvane%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    PortalResponse waiter;
    bus.connect(kService, requestPath(bus, token), kRequest, QStringLiteral("Response"), &waiter,
                SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenshot, QStringLiteral("Screenshot"));
    call << parentWindow
         << QVariantMap{{QStringLiteral("handle_token"), token}, {QStringLiteral("interactive"), false},
                        {QStringLiteral("modal"), false}};
    const QDBusMessage handle = bus.call(call, QDBus::Block, timeoutMs);
    if (handle.type() != QDBusMessage::ReplyMessage)
        return Error::wrap(QStringLiteral("screenshot portal"), handle.errorMessage().isEmpty()
                                                                    ? QStringLiteral("no answer")
                                                                    : handle.errorMessage());
    // The request object may live elsewhere than asked (portals before version 0.9).
    const QList<QVariant> args = handle.arguments();
    const QString path = args.isEmpty() ? QString() : args.first().value<QDBusObjectPath>().path();
    if (!path.isEmpty() && path != requestPath(bus, token))
        bus.connect(kService, path, kRequest, QStringLiteral("Response"), &waiter, SLOT(onResponse(uint, QVariantMap)));

    if (!waiter.answered) {
        QTimer::singleShot(timeoutMs, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    if (!waiter.answered)
        return Error::wrap(QStringLiteral("screenshot portal"),
                           QStringLiteral("the desktop did not answer within %1 s").arg(timeoutMs / 1000.0, 0, 'g', 3));
    if (waiter.code != 0) return Error::wrap(QStringLiteral("screenshot portal"), refusalText(waiter.code));
    const QString uri = waiter.results.value(QStringLiteral("uri")).toString();
    return takePortalFile(uri, ::getuid());
}

}  // namespace quorvane::platform
