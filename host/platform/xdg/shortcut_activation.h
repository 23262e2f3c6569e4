#pragma once
// Receives the GlobalShortcuts portal's Activated signals and reports the presses of one
// shortcut of one session.
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <utility>

namespace quorvane::platform {

class ShortcutActivation : public QObject {
    Q_OBJECT
public:
    ShortcutActivation(QString shortcutId, std::function<void()> onPress)
        : shortcutId_(std::move(shortcutId)), onPress_(std::move(onPress)) {}

    /// The session whose presses count; none until it is set.
    QString session;
    /// Cleared once the shortcut is withdrawn: a signal still queued then reports nothing.
    bool reporting = true;

public Q_SLOTS:
    void onActivated(const QDBusObjectPath& sessionHandle, const QString& shortcutId, qulonglong /*timestamp*/,
                     const QVariantMap& /*options*/) {
        if (reporting && !session.isEmpty() && sessionHandle.path() == session && shortcutId == shortcutId_)
            onPress_();
    }

private:
    const QString shortcutId_;
    const std::function<void()> onPress_;
};

}  // namespace quorvane::platform
