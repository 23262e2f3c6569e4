#include "tray/tray.h"

#include "icons/program_icon.h"
#include "shell/shell_link.h"
#include "tray/systray.h"

#include <QApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace quorvane {

void Tray::start() {
    Shell* shell = shell_.get();
    // Qt's tray icon needs the widget application; without one (a test of the App alone)
    // there is no tray to start.
    if (!shell || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;

    tray::TrayActions actions;
    actions.capture = requests_.capture;
    actions.showWindow = requests_.showWindow;
    actions.about = [this] {
        requests_.showWindow();
        sendAbout();
    };
    actions.quit = [this] {
        // The page quits on "tray-quit", asking nothing. A page that has hung, crashed or
        // never loaded cannot, and a program that ignores its own "Выход" could then only be
        // killed: after a grace time the program quits by itself.
        sendQuit();
        if (requests_.quit) QTimer::singleShot(kQuitGraceMs, qApp, requests_.quit);
    };
    actions.availabilityChanged = [this](bool available) {
        trayMissing_.store(!available, std::memory_order_release);
    };

    tray::Systray* icon = nullptr;
    shell->runOnGui([&] { icon = new tray::Systray(programIcon(), std::move(actions), host_); });
    if (!icon) return;  // the program is already ending

    setEnd([shell, icon] {
        // The shutdown hook runs on the GUI thread after the event loop; the icon must be
        // removed there, so any other caller hands it over.
        if (QThread::currentThread() == icon->thread())
            delete icon;
        else
            shell->runOnGui([icon] { delete icon; });
    });
}

void Tray::end() {
    std::function<void()> end;
    {
        std::lock_guard lock(endMutex_);
        end = std::exchange(end_, nullptr);
    }
    if (end) end();
}

void Tray::setEnd(std::function<void()> end) {
    std::lock_guard lock(endMutex_);
    end_ = std::move(end);
}

void Tray::sendAbout() { shell_.sendEvent(QStringLiteral("tray-about")); }

void Tray::sendQuit() { shell_.sendEvent(QStringLiteral("tray-quit")); }

void Tray::hideMainWindow() {
    Shell* shell = shell_.get();
    if (!shell) return;
    if (!trayMissing_.load(std::memory_order_acquire)) {
        shell->hideWindow();
        return;
    }
    // Without a tray a hidden window could not be brought back by the user: it goes to the
    // taskbar instead, until a tray appears.
    shell->runOnGui([shell] {
        if (QWidget* window = shell->mainWindow()) window->showMinimized();
    });
}

}  // namespace quorvane
