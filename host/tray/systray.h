#pragma once
// The notification-area icon with its menu. Lives on the GUI thread (Qt's tray icon must);
// the App reaches it only through the callbacks it hands in and the availability flag.
#include "tray/click_pair.h"

#include <QIcon>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QDBusServiceWatcher;
class QMenu;
class QSystemTrayIcon;
class QTimer;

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
    /// Shows the icon at once. Create and destroy on the GUI thread.
    Systray(const QIcon& icon, TrayActions actions, QObject* parent = nullptr);
    /// Removes the icon.
    ~Systray() override;

    /// Whether a tray host shows the icon now. Any thread.
    bool available() const { return available_.load(std::memory_order_acquire); }

    /// The handler of every left-button click on the icon.
    void leftClick();

private:
    void addItem(const QString& title, const QString& toolTip, std::function<void()> action);
    void chooseQuit();
    void checkHost(bool hostReplaced);

    TrayActions actions_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    QTimer* hostPoll_ = nullptr;
    QDBusServiceWatcher* watcherWatch_ = nullptr;
    ClickPair clicks_;
    bool quitChosen_ = false;  // GUI thread only
    std::atomic<bool> available_{false};
};

}  // namespace quorvane::tray
