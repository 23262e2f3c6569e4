// The tray host through D-Bus and Qt: StatusNotifier hosts announce themselves with a bus
// name; Qt's probe also covers an XEmbed tray.
#include "platform/tray_host.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quorvane::platform {
namespace {

// Desktops with a StatusNotifier host run this service; Qt's icon registers with it.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// Asking Qt whether a tray exists is not free (with a StatusNotifier host it is a D-Bus round
// trip with introspection), so it is asked often only while none exists, to notice one
// appearing. While one exists, the D-Bus watch reports a host leaving at once, and the slow
// poll covers an X11 tray going away.
constexpr int kMissingPollMs = 1000;
constexpr int kPresentPollMs = 10000;

class QtTrayHostWatch final : public TrayHostWatch {
public:
    ~QtTrayHostWatch() override { stop(); }

    bool start(Listener listener) override {
        stop();
        listener_ = std::move(listener);
        owner_ = std::make_unique<QObject>();
        auto* watcher = new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                                QDBusServiceWatcher::WatchForOwnerChange, owner_.get());
        QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, owner_.get(), [this] { check(true); });
        poll_ = new QTimer(owner_.get());
        QObject::connect(poll_, &QTimer::timeout, owner_.get(), [this] { check(false); });

        available_ = QSystemTrayIcon::isSystemTrayAvailable();
        poll_->start(available_ ? kPresentPollMs : kMissingPollMs);
        return available_;
    }

    void stop() override {
        owner_.reset();
        poll_ = nullptr;
        listener_ = nullptr;
    }

private:
    void check(bool hostReplaced) {
        const bool now = QSystemTrayIcon::isSystemTrayAvailable();
        const bool before = std::exchange(available_, now);
        if (now != before) poll_->setInterval(now ? kPresentPollMs : kMissingPollMs);
        const bool newHost = now && (!before || hostReplaced);
        if ((now != before || newHost) && listener_) listener_(now, newHost);
    }

    Listener listener_;
    std::unique_ptr<QObject> owner_;  // the watcher and the poll timer hang on it
    QTimer* poll_ = nullptr;
    bool available_ = false;  // GUI thread only
};

}  // namespace

std::unique_ptr<TrayHostWatch> makeTrayHostWatch() { return std::make_unique<QtTrayHostWatch>(); }

}  // namespace quorvane::platform
