#include "platform/xdg/kde_global_accel.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>

#include <algorithm>

namespace quorvane::platform::kde {
namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponent = QStringLiteral("org.kde.kglobalaccel.Component");

// A call that never activates the store: elsewhere than on KDE the bus could otherwise start
// a kglobalaccel5 of the machine's in a desktop that has no use for it.
QDBusMessage storeCall(const QString& method, const QString& path = kPath, const QString& interface = kInterface) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setAutoStartService(false);
    return call;
}

}  // namespace

ShortcutKeys keysFromList(const QList<int>& keys) {
    if (keys.isEmpty()) return ShortcutKeys::Unknown;
    return std::any_of(keys.begin(), keys.end(), [](int k) { return k != 0; }) ? ShortcutKeys::Bound
                                                                               : ShortcutKeys::None;
}

ShortcutKeys shortcutKeys(QDBusConnection& bus, const QString& component, const QString& id, int timeoutMs) {
    QDBusMessage call = storeCall(QStringLiteral("shortcut"));
    // The action's id: component and shortcut names first; the friendly names do not count.
    call << QStringList{component, id, component, id};
    const QDBusReply<QList<int>> reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.isValid() ? keysFromList(reply.value()) : ShortcutKeys::Unknown;
}

std::optional<bool> componentActive(QDBusConnection& bus, const QString& component, int timeoutMs) {
    QDBusMessage find = storeCall(QStringLiteral("getComponent"));
    find << component;
    const QDBusReply<QDBusObjectPath> path = bus.call(find, QDBus::Block, timeoutMs);
    if (!path.isValid()) return std::nullopt;
    const QDBusReply<bool> active =
        bus.call(storeCall(QStringLiteral("isActive"), path.value().path(), kComponent), QDBus::Block, timeoutMs);
    if (!active.isValid()) return std::nullopt;
    return active.value();
}

bool forgetShortcut(QDBusConnection& bus, const QString& component, const QString& id, int timeoutMs) {
    QDBusMessage call = storeCall(QStringLiteral("unregister"));
    call << component << id;
    const QDBusReply<bool> reply = bus.call(call, QDBus::Block, timeoutMs);
    return reply.isValid() && reply.value();
}

}  // namespace quorvane::platform::kde
