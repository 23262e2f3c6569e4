#pragma once
// The notification-area icon with its menu. Lives on the GUI thread (Qt's tray icon must);
// the tray unit reaches it only through the callbacks it hands in and the availability flag.
#include "platform/tray_host.h"
#include "tray/click_pair.h"

#include <QIcon>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quorvane::tray {

inline const QString kTrayToolTip = QStringLiteral("Quorvane — скриншоты");

struct TrayActions {
    std::function<void()> capture;     // "Снимок"
    std::function<void()> showWindow;  // "Развернуть" and a double click on the icon
    std::function<void()> about;       // "О программе"
    std::function<void()> quit;        // "Выход"
    // Told on the GUI thread whenever a tray host appears or goes away.
    std::function<void(bool)> availabilityChanged;
};

class Systray : public QObject {
    Q_OBJECT
public:
    /// Shows the icon at once and follows the tray host through `host` (which must outlive
    /// it). Create and destroy on the GUI thread.
    Systray(const QIcon& icon, TrayActions actions, platform::TrayHostWatch& host, QObject* parent = nullptr);
    /// Removes the icon.
    ~Systray() override;

    /// Whether a tray host shows the icon now. Any thread.
    bool available() const { return available_.load(std::memory_order_acquire); }

    /// The handler of every left-button click on the icon.
    void leftClick();

private:
    void addItem(const QString& title, const QString& toolTip, std::function<void()> action);
    void chooseQuit();
    void hostChanged(bool available, bool newHost);

    TrayActions actions_;
    std::unique_ptr<QMenu> menu_;
    platform::TrayHostWatch& host_;
    QSystemTrayIcon* icon_ = nullptr;
    ClickPair clicks_;
    bool quitChosen_ = false;  // GUI thread only
    std::atomic<bool> available_{false};
};

}  // namespace quorvane::tray
