/*
 * Reads and deletes the screenshot answer in the desktop's permission store, with blocking calls
 * on the shared session bus. Reading has two steps: storedScreenshotAnswer deals with the bus and
 * the form of the reply, then screenshotAnswerIn decides from the decoded map alone, so that
 * decision needs no bus. In both directions the store's NotFound error means that nothing is kept,
 * which is an ordinary outcome and not a failure.
 */
#include "platform/xdg/permission_store.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>

namespace quorvane::platform {
namespace {

const QString kStore = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");
const QString kStorePath = QStringLiteral("/org/freedesktop/impl/portal/PermissionStore");
// The screenshot portal's table and its one entry.
const QString kTable = QStringLiteral("screenshot");
const QString kEntry = QStringLiteral("screenshot");
// The store's answer for a table or entry that holds nothing yet.
const QString kNotFound = QStringLiteral("org.freedesktop.portal.Error.NotFound");

QDBusMessage storeCall(const QString& method) {
    return QDBusMessage::createMethodCall(kStore, kStorePath, kStore, method);
}

}  // namespace

StoredAnswer screenshotAnswerIn(const QMap<QString, QStringList>& permissions) {
    const auto unsandboxed = permissions.constFind(QString());
    if (unsandboxed == permissions.constEnd()) return StoredAnswer::None;
    // The portal writes exactly one word; a refusal anywhere in the list wins.
    if (unsandboxed->contains(QStringLiteral("no"))) return StoredAnswer::No;
    if (unsandboxed->contains(QStringLiteral("yes"))) return StoredAnswer::Yes;
    // An entry with neither word, such as an empty list, counts as no answer kept.
    return StoredAnswer::None;
}

StoredAnswer storedScreenshotAnswer(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return StoredAnswer::Unknown;
    QDBusMessage ask = storeCall(QStringLiteral("Lookup"));
    ask << kTable << kEntry;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return reply.errorName() == kNotFound ? StoredAnswer::None : StoredAnswer::Unknown;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return StoredAnswer::Unknown;
    const QVariant first = reply.arguments().first();
    if (!first.canConvert<QDBusArgument>()) return StoredAnswer::Unknown;
    const QDBusArgument argument = first.value<QDBusArgument>();
    // The signature is checked before extraction because operator>> does not choose the type by
    // what was sent: a{sas}, a map from string to string list, is the one form that fits the QMap
    // below.
    if (argument.currentSignature() != QLatin1String("a{sas}")) return StoredAnswer::Unknown;
    QMap<QString, QStringList> permissions;
    argument >> permissions;
    return screenshotAnswerIn(permissions);
}

Status forgetScreenshotAnswer(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return Error(QStringLiteral("нет сеансовой шины D-Bus"));
    QDBusMessage forget = storeCall(QStringLiteral("DeletePermission"));
    // The third argument is the app id, so permissions of other ids in the same entry stay.
    forget << kTable << kEntry << QString();
    const QDBusMessage reply = bus.call(forget, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage) return {};
    // Nothing to delete already is the state wanted, so calling this twice succeeds both times.
    if (reply.errorName() == kNotFound) return {};
    return Error(QStringLiteral("хранилище разрешений рабочего стола не ответило: %1")
                     .arg(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage()));
}

}  // namespace quorvane::platform
