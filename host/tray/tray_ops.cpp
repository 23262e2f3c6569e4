// The App's side of the tray: starting and ending it, its events, and where a close sends the
// window while no tray exists.
#include "app/app.h"
#include "icons/program_icon.h"
#include "shell/shell.h"
#include "tray/systray.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace quorvane {

void App::startSystray() {
    Shell* shell = ctx();
    // Qt's tray icon needs the widget application; without one (a test of the App alone)
    // there is no tray to start.
    if (!shell || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;

    tray::TrayActions actions;
    actions.capture = [this] { emitCaptureEventDeferred(); };
    actions.showWindow = [this] { ShowMainWindow(); };
    actions.about = [this] {
        ShowMainWindow();
        emitTrayAbout();
    };
    actions.quit = [this] { emitTrayQuit(); };
    actions.availabilityChanged = [this](bool available) {
        trayMissing_.store(!available, std::memory_order_release);
    };

    tray::Systray* icon = nullptr;
    shell->runOnGui([&] { icon = new tray::Systray(programIcon(), std::move(actions)); });
    if (!icon) return;  // the program is already ending

    setSystrayEnd([shell, icon] {
        // The shutdown hook runs on the GUI thread after the event loop; the icon must be
        // removed there, so any other caller hands it over.
        if (QThread::currentThread() == icon->thread())
            delete icon;
        else
            shell->runOnGui([icon] { delete icon; });
    });
}

void App::emitTrayAbout() { emitEvent(QStringLiteral("tray-about")); }

void App::emitTrayQuit() { emitEvent(QStringLiteral("tray-quit")); }

void App::hideMainWindow(Shell* shell) {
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
