#include "platform/xdg/portal_request.h"

#include <QDBusObjectPath>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include "platform/xdg/portal_response.h"

namespace quorvane::platform {
namespace {

const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

QString uniqueConnectionName() {
    return QStringLiteral("quorvane-portal-%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
}

}  // namespace

PortalBus::PortalBus()
    : name_(uniqueConnectionName()), bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_)) {}

PortalBus::~PortalBus() { QDBusConnection::disconnectFromBus(name_); }

QString portalToken() { return QStringLiteral("quorvane%1").arg(QRandomGenerator::global()->generate(), 0, 16); }

QString portalObjectPath(const QDBusConnection& bus, const QString& kind, const QString& token) {
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("%1/%2/%3/%4").arg(kPortalPath, kind, sender, token);
}

PortalReply portalRequest(QDBusConnection& bus, const QDBusMessage& call, const QString& token, int timeoutMs) {
    PortalResponse waiter;
    const QString expected = portalObjectPath(bus, QStringLiteral("request"), token);
    bus.connect(kPortalService, expected, kRequest, QStringLiteral("Response"), &waiter,
                SLOT(onResponse(uint, QVariantMap)));

    PortalReply reply;
    const QDBusMessage handle = bus.call(call, QDBus::Block, timeoutMs);
    if (handle.type() != QDBusMessage::ReplyMessage) {
        reply.outcome = PortalReply::Outcome::CallFailed;
        reply.callError = handle.errorMessage();
        return reply;
    }
    // The request object may live elsewhere than asked (portals before version 0.9).
    const QList<QVariant> args = handle.arguments();
    const QString path = args.isEmpty() ? QString() : args.first().value<QDBusObjectPath>().path();
    if (!path.isEmpty() && path != expected)
        bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), &waiter,
                    SLOT(onResponse(uint, QVariantMap)));

    if (!waiter.answered) {
        QTimer::singleShot(timeoutMs, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    if (!waiter.answered) return reply;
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
    const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace quorvane::platform
