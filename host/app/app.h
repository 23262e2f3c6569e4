#pragma once

#include "app/result.h"

#include <QString>

#include <atomic>
#include <functional>
#include <mutex>

namespace quorvane {

class Shell;

// The one host object bound to the page. Exported operations (CamelCase) are listed in the
// operation table (operations.cpp); internal ones start lower case. Areas of later work
// (capture, hotkey, tray, history, settings, ...) add their operations as methods here, in a
// source file of their own, and one line each in the table.
class App {
public:
    App() = default;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- lifecycle hooks (called by the shell) ----

    // Start-up hook: run once by the shell on a thread of its own while the page loads.
    void startup(Shell* context);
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

    // ---- internal ----

    // Withdraws the capture hotkey, then ends the tray (once).
    void shutdownSystray();
    // Stores the tray's end operation; shutdownSystray calls it once.
    void setSystrayEnd(std::function<void()> end);
    // Sends a host event to the page; nothing before start-up, failures dropped.
    void emitEvent(const QString& name);

    // The shell's context: null until startup stored it; written once, never cleared.
    Shell* ctx() const { return ctx_.load(std::memory_order_acquire); }

private:
    std::atomic<Shell*> ctx_{nullptr};
    std::atomic<bool> allowQuit_{false};

    std::mutex systrayMutex_;
    std::function<void()> systrayEnd_;
};

}  // namespace quorvane
