#include "tray/systray.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quorvane::tray {
namespace {

// Desktops with a StatusNotifier host run this service; Qt's icon registers with it.
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
// Asking Qt whether a tray exists is not free (with a StatusNotifier host it is a D-Bus round
// trip with introspection), so it is asked often only while none exists, to notice one
// appearing. While one exists, the D-Bus watch set up in the constructor reports a host
// leaving at once, and the slow poll covers an X11 tray going away.
constexpr int kMissingPollMs = 1000;
constexpr int kPresentPollMs = 10000;

}  // namespace

Systray::Systray(const QIcon& icon, TrayActions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()) {
    icon_ = new QSystemTrayIcon(this);
    if (!icon.isNull()) icon_->setIcon(icon);
    icon_->setToolTip(kTrayToolTip);
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Qt reports the second click of a quick pair as DoubleClick instead of Trigger; both
        // are left clicks for the pair rule, which decides itself what a pair is.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) leftClick();
    });

    menu_->setToolTipsVisible(true);
    addItem(QStringLiteral("Снимок"), QStringLiteral("Сделать снимок выбранного монитора"),
            [this] { actions_.capture(); });
    addItem(QStringLiteral("Развернуть"), QStringLiteral("Показать редактор"), [this] { actions_.showWindow(); });
    addItem(QStringLiteral("О программе"), QStringLiteral("Открыть описание программы"), [this] { actions_.about(); });
    menu_->addSeparator();
    addItem(QStringLiteral("Выход"), QStringLiteral("Закрыть приложение"), [this] { chooseQuit(); });
    icon_->setContextMenu(menu_.get());

    // A tray host can come and go (a panel restarts, an extension is switched on): the icon
    // is put back each time one appears, and the App learns whether hiding is safe.
    watcherWatch_ = new QDBusServiceWatcher(kWatcherService, QDBusConnection::sessionBus(),
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcherWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this, [this] { checkHost(true); });
    hostPoll_ = new QTimer(this);
    connect(hostPoll_, &QTimer::timeout, this, [this] { checkHost(false); });

    icon_->show();
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    available_.store(available, std::memory_order_release);
    hostPoll_->start(available ? kPresentPollMs : kMissingPollMs);
    if (actions_.availabilityChanged) actions_.availabilityChanged(available);
}

Systray::~Systray() {
    icon_->hide();
    icon_->setContextMenu(nullptr);
}

void Systray::addItem(const QString& title, const QString& toolTip, std::function<void()> action) {
    QAction* item = menu_->addAction(title);
    item->setToolTip(toolTip);
    connect(item, &QAction::triggered, this, [this, action = std::move(action)] {
        // After "Выход" the menu stays inert even if the page never answers.
        if (!quitChosen_) action();
    });
}

void Systray::chooseQuit() {
    quitChosen_ = true;
    for (QAction* item : menu_->actions()) item->setEnabled(false);
    actions_.quit();
}

void Systray::leftClick() {
    if (clicks_.click(ClickPair::Clock::now())) actions_.showWindow();
}

void Systray::checkHost(bool hostReplaced) {
    const bool now = QSystemTrayIcon::isSystemTrayAvailable();
    const bool before = available_.exchange(now, std::memory_order_acq_rel);
    if (now != before) hostPoll_->setInterval(now ? kPresentPollMs : kMissingPollMs);
    if (now && (!before || hostReplaced)) {
        // A host that just appeared knows nothing of the icon: register it again.
        icon_->hide();
        icon_->show();
    }
    if (now != before && actions_.availabilityChanged) actions_.availabilityChanged(now);
}

}  // namespace quorvane::tray
