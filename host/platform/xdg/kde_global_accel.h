#pragma once
// KDE's store of global shortcuts (kglobalaccel; in a Plasma Wayland session KWin serves it
// itself): where KDE's GlobalShortcuts portal puts the portal's shortcuts, one component per
// portal session token, and where it keeps them after the session, trigger and all.
#include <QDBusConnection>
#include <QList>
#include <QString>

#include <optional>

namespace quorvane::platform::kde {

/// What the store gives one shortcut.
enum class ShortcutKeys {
    Unknown,  // the store does not answer or has no such shortcut
    None,     // the shortcut is there without a key: its combination belongs to another one
    Bound,
};

/// The reading of the store's key list for one shortcut (Qt key codes; 0 for an empty slot).
ShortcutKeys keysFromList(const QList<int>& keys);

/// The keys the store gives shortcut `id` of `component`. Never starts the store: without it
/// on the bus, Unknown.
ShortcutKeys shortcutKeys(QDBusConnection& bus, const QString& component, const QString& id, int timeoutMs);

/// Whether any shortcut of `component` is in force (held by a live program); empty when the
/// store does not answer or has no such component. Never starts the store.
std::optional<bool> componentActive(QDBusConnection& bus, const QString& component, int timeoutMs);

/// Deletes shortcut `id` of `component` from the store, trigger included, so a later portal
/// session registers it afresh; false when the store had none (or is not on the bus, which
/// this never starts).
bool forgetShortcut(QDBusConnection& bus, const QString& component, const QString& id, int timeoutMs);

}  // namespace quorvane::platform::kde
