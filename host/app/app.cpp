#include "app/app.h"

#include "settings/settings_store.h"

namespace quorvane {

App::App(platform::Desktop& desktop, QString settingsPath)
    : gui_(*desktop.gui),
      units_(desktop, shell_, [this] { ShowMainWindow(); }, [this] { QuitApplication(); },
             settingsPath.isEmpty() ? settings::appSettingsPath(*desktop.paths) : std::move(settingsPath)) {}

void App::startup(Shell* shell) {
    if (started_.exchange(true, std::memory_order_acq_rel)) return;
    // The desktop's window pieces work through the shell's GUI thread from now on. Bound
    // before the shell is published, so no operation sees the shell without it.
    gui_.bind([shell](const std::function<void()>& work) { return shell->runOnGui(work); },
              [shell] { return shell->mainWindow(); });
    // Published before anything below starts, so every thread those steps start (tray,
    // hotkey listener) sees the shell set.
    shell_.set(shell);

    // Start-up steps, in this order:
    //   1. the update service client: made with the units (Units::updateClient), before this
    //      hook runs, and kept for the whole run;
    //   2. the tray icon and its menu;
    units_.tray.start();
    //   3. the default capture hotkey, unless the page has already registered the user's own
    //      (it does once its settings are loaded, and may be first); a failure here
    //      (combination taken) is not the user's concern yet.
    units_.captureHotkey.registerDefault();
    //   4. what interrupted settings saves of an earlier run left beside the settings file.
    units_.settings.removeStalePendingFiles();
    //   5. what was asked from outside before now (the program's own command line among it).
    std::vector<platform::InstanceRequest> early;
    {
        std::lock_guard lock(earlyMutex_);
        early = std::exchange(early_, {});
    }
    for (const platform::InstanceRequest& request : early) carryOut(request);
}

void App::outsideRequest(const platform::InstanceRequest& request) {
    {
        std::lock_guard lock(earlyMutex_);
        // Kept under the lock that start-up empties the list under: none is lost between.
        if (!shell_.get()) {
            early_.push_back(request);
            return;
        }
    }
    carryOut(request);
}

void App::carryOut(const platform::InstanceRequest& request) {
    using Kind = platform::InstanceRequest::Kind;
    switch (request.kind) {
    case Kind::Activate: ShowMainWindow(); break;
    // The page holds off until it has started; the capture hides the window itself.
    case Kind::Capture: sendEvent(QStringLiteral("capture-requested")); break;
    case Kind::Open:
        units_.openRequests.add(request.files);
        ShowMainWindow();
        sendEvent(QStringLiteral("open-requested"));
        break;
    }
}

bool App::beforeClose() {
    if (allowQuit_.load(std::memory_order_acquire)) return false;
    units_.tray.hideMainWindow();
    return true;
}

void App::shutdown() {
    // The hotkey first: no press may ask a page that is going away for a shot.
    units_.captureHotkey.withdraw();
    units_.tray.end();
}

void App::HideToTray() { units_.tray.hideMainWindow(); }

void App::ShowMainWindow() {
    Shell* shell = shell_.get();
    if (!shell) return;
    shell->showWindow();
    shell->unminimiseWindow();
}

void App::QuitApplication() {
    Shell* shell = shell_.get();
    if (!shell) return;
    // Set before the request, so the before-close hook that answers it lets it through.
    allowQuit_.exchange(true, std::memory_order_acq_rel);
    shell->quit();
}

bool App::CanCloseWindow() const { return allowQuit_.load(std::memory_order_acquire); }

}  // namespace quorvane
