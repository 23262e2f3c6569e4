#pragma once
// The program's lifecycle around the host units: the shell context, the quit rules, and the
// order of start-up and shutdown. The units themselves do the work (units.h).
#include "app/units.h"
#include "platform/desktop.h"
#include "platform/instance_link.h"
#include "shell/shell_link.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

namespace quorvane {

class App {
public:
    // `desktop` must outlive the App. The settings file is the one its folders give
    // (settings::appSettingsPath) unless a path is given.
    explicit App(platform::Desktop& desktop, QString settingsPath = {});
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- lifecycle hooks (called by the shell) ----

    // Start-up hook: run once by the shell on a thread of its own while the page loads.
    void startup(Shell* shell);
    // Before-close hook, for every close of the main window and every quit request.
    // True cancels the close (and hides the window instead).
    bool beforeClose();
    // Shutdown hook: after the shell's event loop has stopped.
    void shutdown();

    // ---- window operations (bound) ----
    void HideToTray();
    void ShowMainWindow();
    void QuitApplication();
    bool CanCloseWindow() const;

    // What a later start of the program (or the program's own command line) asks: show the
    // window, a capture, pictures to open. Any thread; asked before start-up, it is done then.
    void outsideRequest(const platform::InstanceRequest& request);

    // Sends a host event to the page; nothing before start-up, failures dropped.
    void sendEvent(const QString& name) { shell_.sendEvent(name); }

    // The shell: null until start-up stored it; written once, never cleared.
    Shell* shell() const { return shell_.get(); }
    Units& units() { return units_; }

private:
    void carryOut(const platform::InstanceRequest& request);

    platform::GuiPort& gui_;
    std::mutex earlyMutex_;
    std::vector<platform::InstanceRequest> early_;  // asked before start-up
    std::atomic<bool> started_{false};
    std::atomic<bool> allowQuit_{false};
    ShellLink shell_;
    Units units_;  // after shell_, which the units hold on to
};

}  // namespace quorvane
