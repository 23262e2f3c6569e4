#include "tray/systray.h"

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>

namespace quorvane::tray {

Systray::Systray(const QIcon& icon, TrayActions actions, platform::TrayHostWatch& host, QObject* parent)
    : QObject(parent), actions_(std::move(actions)), menu_(std::make_unique<QMenu>()), host_(host) {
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

    icon_->show();
    // A tray host can come and go (a panel restarts, an extension is switched on): the icon
    // is put back each time one appears, and the tray unit learns whether hiding is safe.
    const bool available = host_.start([this](bool now, bool newHost) { hostChanged(now, newHost); });
    available_.store(available, std::memory_order_release);
    if (actions_.availabilityChanged) actions_.availabilityChanged(available);
}

Systray::~Systray() {
    host_.stop();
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

void Systray::hostChanged(bool now, bool newHost) {
    const bool before = available_.exchange(now, std::memory_order_acq_rel);
    if (newHost) {
        // A host that just appeared knows nothing of the icon: register it again.
        icon_->hide();
        icon_->show();
    }
    if (now != before && actions_.availabilityChanged) actions_.availabilityChanged(now);
}

}  // namespace quorvane::tray
