// One registration is one portal session holding the one shortcut "capture", on a bus
// connection and a thread of its own: the portal ends a session when its connection goes, and
// its Activated signals are delivered to the thread's loop.
//
// Measured with xdg-desktop-portal 1.16 and KDE's backend 5.27 (tests/system/kde_rig.py):
// - Shortcuts passed in CreateSession's options are registered in KDE's store (kglobalaccel)
//   at once, under a component named after the session token, and the answer lists them.
//   BindShortcuts as documented binds nothing there and opens System Settings at the
//   component's shortcuts; it is asked only where the session's answer does not list ours
//   (a desktop that follows the documented way).
// - The store keeps a component's shortcuts after the session, trigger and all, and a later
//   session under the same token gets the stored trigger instead of the one it asks for. So
//   the stored shortcut is deleted through kglobalaccel when a registration ends (nothing
//   stale left in KDE's settings) and before one begins (a copy that ended without
//   withdrawing leaves one behind).
// - A combination another shortcut holds is still answered as success, with that trigger in
//   the answer's description; only the store shows the shortcut without a key.
// - KDE's backend lets go of a session's shortcut a moment after the session has ended (the
//   portal has answered the Close, or seen the owner's connection go, by then). Letting go
//   after the next session has taken the same shortcut puts that one out of force: stored
//   with its keys, the component inactive as for a program that has gone (seen in the KDE
//   test about one run in three, with a session left by another program just before). So
//   both ending and beginning wait until the component is out of force.
#include "platform/xdg/global_shortcuts_portal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QEventLoop>
#include <QList>
#include <QMetaObject>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "base/result.h"
#include "platform/xdg/kde_global_accel.h"
#include "platform/xdg/portal_request.h"
#include "platform/xdg/shortcut_activation.h"
#include "platform/xdg/shortcut_trigger.h"

namespace quorvane::platform {

/// One shortcut as the portal describes it: an id and its properties (D-Bus (sa{sv})). Not in
/// the unnamed namespace: Qt's D-Bus marshalling finds the operators below beside the type.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

static QDBusArgument& operator<<(QDBusArgument& out, const PortalShortcut& shortcut) {
    out.beginStructure();
    out << shortcut.id << shortcut.properties;
    out.endStructure();
    return out;
}

static const QDBusArgument& operator>>(const QDBusArgument& in, PortalShortcut& shortcut) {
    in.beginStructure();
    in >> shortcut.id >> shortcut.properties;
    in.endStructure();
    return in;
}

}  // namespace quorvane::platform

Q_DECLARE_METATYPE(quorvane::platform::PortalShortcut)

namespace quorvane::platform {
namespace {

const QString kGlobalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
const QString kShortcutId = QStringLiteral("capture");
const QString kDescription = QStringLiteral("Снимок экрана");
// KDE names the component after this token for a program the portal knows no app id of (one
// outside a sandbox) and shows that name in its shortcut settings: one fixed token keeps one
// entry, "Quorvane", across registrations and runs.
const QString kSessionToken = QStringLiteral("Quorvane");

void registerTypes() {
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<PortalShortcut>();
        qDBusRegisterMetaType<QList<PortalShortcut>>();
    });
}

QVariant shortcutList(const QString& trigger) {
    const QVariantMap properties{{QStringLiteral("description"), kDescription},
                                 {QStringLiteral("preferred_trigger"), trigger}};
    return QVariant::fromValue(QList<PortalShortcut>{{kShortcutId, properties}});
}

/// Whether a portal answer's "shortcuts" holds ours.
bool listsOurs(const QVariantMap& results) {
    const QVariant listed = results.value(QStringLiteral("shortcuts"));
    if (!listed.canConvert<QDBusArgument>()) return false;
    const QList<PortalShortcut> shortcuts = qdbus_cast<QList<PortalShortcut>>(listed.value<QDBusArgument>());
    return std::any_of(shortcuts.begin(), shortcuts.end(), [](const PortalShortcut& s) { return s.id == kShortcutId; });
}

/// The session's path in CreateSession's answer: a string as documented, an object path from
/// some portals.
QString sessionIn(const QVariantMap& results) {
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    if (handle.canConvert<QDBusObjectPath>()) return handle.value<QDBusObjectPath>().path();
    return handle.toString();
}

QString seconds(int ms) { return QString::number(ms / 1000.0, 'g', 3); }

/// The reason for a request that did not succeed, or empty when it did.
QString failureOf(const PortalReply& reply, int timeoutMs) {
    switch (reply.outcome) {
        case PortalReply::Outcome::CallFailed:
            return reply.callError.isEmpty() ? QStringLiteral("the desktop's shortcut portal did not answer")
                                             : QStringLiteral("the desktop's shortcut portal refused the call: ") +
                                                   reply.callError;
        case PortalReply::Outcome::NoAnswer:
            return QStringLiteral("the desktop's shortcut portal did not answer within %1 s").arg(seconds(timeoutMs));
        case PortalReply::Outcome::Answered: break;
    }
    if (reply.code == 1) return QStringLiteral("the user declined the shortcut");
    if (reply.code != 0) return QStringLiteral("the desktop refused the shortcut");
    return {};
}

class PortalHotkeyRegistration final : public HotkeyRegistration {
public:
    PortalHotkeyRegistration(QString trigger, std::function<void()> onPress, int timeoutMs)
        : trigger_(std::move(trigger)), onPress_(std::move(onPress)), timeoutMs_(timeoutMs) {}

    ~PortalHotkeyRegistration() override { withdraw(); }

    /// Opens the session and binds the shortcut on the registration's thread; the reason on
    /// failure, when the thread has ended again.
    std::string start() {
        std::promise<std::string> bound;
        std::future<std::string> outcome = bound.get_future();
        thread_ = std::thread([this, bound = std::move(bound)]() mutable { run(bound); });
        std::string error = outcome.get();
        if (!error.empty()) thread_.join();
        return error;
    }

    void withdraw() override {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            if (loop_) QMetaObject::invokeMethod(loop_, &QEventLoop::quit, Qt::QueuedConnection);
        }
        thread_.join();
    }

private:
    void run(std::promise<std::string>& bound) {
        PortalBus own;
        ShortcutActivation activation(kShortcutId, onPress_);
        const Result<QString> session = bind(own, activation);
        bound.set_value(session.ok() ? std::string() : session.error().text().toStdString());
        if (!session.ok()) return;
        {
            QEventLoop loop;
            std::unique_lock lock(mutex_);
            if (!stopping_) {
                loop_ = &loop;
                lock.unlock();
                loop.exec();
                lock.lock();
                loop_ = nullptr;
            }
        }
        activation.reporting = false;
        release(own, session.value());
    }

    /// The session holding our shortcut with the trigger asked for; its path.
    Result<QString> bind(PortalBus& own, ShortcutActivation& activation) {
        if (!own.connected()) return Error(QStringLiteral("no session bus"));
        QDBusConnection& bus = own.bus();
        registerTypes();
        // A session of a copy that has just ended may still be closing; its end would put ours
        // out of force. And the trigger stored for it would win over the one asked for.
        awaitOutOfForce(bus);
        kde::forgetShortcut(bus, kSessionToken, kShortcutId, timeoutMs_);

        // Listening before the session exists: no press can come before we hear it.
        activation.session = portalObjectPath(bus, QStringLiteral("session"), kSessionToken);
        bus.connect(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("Activated"), &activation,
                    SLOT(onActivated(QDBusObjectPath, QString, qulonglong, QVariantMap)));

        const QString token = portalToken();
        QDBusMessage create =
            QDBusMessage::createMethodCall(kPortalService, kPortalPath, kGlobalShortcuts, QStringLiteral("CreateSession"));
        create << QVariantMap{{QStringLiteral("handle_token"), token},
                              {QStringLiteral("session_handle_token"), kSessionToken},
                              {QStringLiteral("shortcuts"), shortcutList(trigger_)}};
        const PortalReply created = portalRequest(bus, create, token, timeoutMs_);
        if (const QString failure = failureOf(created, timeoutMs_); !failure.isEmpty()) return Error(failure);
        const QString session = sessionIn(created.results);
        if (session.isEmpty()) return Error(QStringLiteral("the desktop's shortcut portal named no session"));
        activation.session = session;

        if (!listsOurs(created.results)) {
            const QString bindToken = portalToken();
            QDBusMessage bindCall = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kGlobalShortcuts,
                                                                   QStringLiteral("BindShortcuts"));
            bindCall << QVariant::fromValue(QDBusObjectPath(session)) << shortcutList(trigger_) << QString()
                     << QVariantMap{{QStringLiteral("handle_token"), bindToken}};
            const PortalReply bound = portalRequest(bus, bindCall, bindToken, timeoutMs_);
            if (const QString failure = failureOf(bound, timeoutMs_); !failure.isEmpty()) {
                release(own, session);
                return Error(failure);
            }
        }

        if (kde::shortcutKeys(bus, kSessionToken, kShortcutId, timeoutMs_) == kde::ShortcutKeys::None) {
            release(own, session);
            return Error(QStringLiteral("the desktop gives this combination to another shortcut"));
        }
        return session;
    }

    /// Closes the session and deletes what KDE stored of it.
    void release(PortalBus& own, const QString& session) {
        QDBusConnection& bus = own.bus();
        QDBusMessage close = QDBusMessage::createMethodCall(kPortalService, session, kSession, QStringLiteral("Close"));
        bus.call(close, QDBus::Block, timeoutMs_);
        awaitOutOfForce(bus);
        kde::forgetShortcut(bus, kSessionToken, kShortcutId, timeoutMs_);
    }

    /// Waits, at most timeoutMs_, until no session holds KDE's component in force (see the
    /// top of this file).
    void awaitOutOfForce(QDBusConnection& bus) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
        while (kde::componentActive(bus, kSessionToken, timeoutMs_).value_or(false) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const QString trigger_;
    const std::function<void()> onPress_;
    const int timeoutMs_;
    std::thread thread_;
    std::mutex mutex_;  // guards stopping_ and loop_
    bool stopping_ = false;
    QEventLoop* loop_ = nullptr;  // the thread's loop while it listens
};

class PortalGlobalHotkeys final : public GlobalHotkeys {
public:
    explicit PortalGlobalHotkeys(int timeoutMs) : timeoutMs_(timeoutMs) {}

    HotkeyRegistrationResult registerHotkey(unsigned modifiers, int keyCode, std::function<void()> onPress) override {
        const QString trigger = shortcutTrigger(modifiers, keyCode);
        if (trigger.isEmpty()) return {nullptr, "no shortcut trigger for key code " + std::to_string(keyCode)};
        auto registration = std::make_unique<PortalHotkeyRegistration>(trigger, std::move(onPress), timeoutMs_);
        std::string error = registration->start();
        if (!error.empty()) return {nullptr, std::move(error)};
        return {std::move(registration), {}};
    }

private:
    const int timeoutMs_;
};

}  // namespace

bool globalShortcutsPortalAvailable(int timeoutMs) { return portalInterfaceAvailable(kGlobalShortcuts, timeoutMs); }

std::unique_ptr<GlobalHotkeys> makePortalGlobalHotkeys(int timeoutMs) {
    return std::make_unique<PortalGlobalHotkeys>(timeoutMs);
}

}  // namespace quorvane::platform
