#pragma once

#include "app/result.h"
#include "capture/monitor.h"
#include "hotkey/deferred_tasks.h"
#include "platform/global_hotkey.h"
#include "platform/screen_source.h"
#include "platform/window_system.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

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

    // ---- capture (capture/*.cpp) ----
    Result<std::vector<Monitor>> ListMonitors();
    Result<QString> CaptureMonitor(qint64 index);
    Result<QString> CaptureActiveWindow();
    void PrepareCapture();
    Status EnterRegionMode(qint64 index);
    void ExitRegionMode();

    platform::ScreenRect virtualScreenBounds();
    Result<platform::ScreenRect> activeWindowBounds();
    std::vector<platform::WindowHandle> processWindows();
    bool windowOnScreen(platform::WindowHandle window);
    bool anyProcessWindowOnScreen();
    void disableWindowTransitions();
    void waitWindowsHidden();
    platform::WindowHandle mainWindowHandle();
    platform::WindowHandle waitForMainWindow();

    // The screen and window facilities; the desktop's own unless replaced (tests) before
    // the first capture operation runs.
    void setCapturePlatform(std::unique_ptr<platform::ScreenSource> screen,
                            std::unique_ptr<platform::WindowSystem> windows);
    platform::ScreenSource& screenSource();
    platform::WindowSystem& windowSystem();

    // ---- capture hotkey (hotkey/capture_hotkey.cpp) ----
    Result<QString> SetCaptureHotkey(QString text);
    // At shutdown: withdraws the combination and drops capture events still waiting.
    void unregisterHotkey();
    // "tray-capture" 180 ms from now, on a timer of its own per call.
    void emitCaptureEventDeferred();
    void emitCaptureEvent();
    // The key-grab facility; the desktop's own unless replaced (tests) before the first
    // registration.
    void setGlobalHotkeys(std::unique_ptr<platform::GlobalHotkeys> facility);

    // ---- settings file (settings/settings_ops.cpp) ----
    Result<QString> LoadSettingsJSON();
    Status SaveSettingsJSON(QString text);

    // ---- tray (tray/tray_ops.cpp) ----
    void startSystray();
    void emitTrayAbout();
    void emitTrayQuit();
    // Hides the main window, or minimises it while no tray could bring it back.
    void hideMainWindow(Shell* shell);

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

    std::mutex platformMutex_;
    std::unique_ptr<platform::ScreenSource> screen_;
    std::unique_ptr<platform::WindowSystem> windows_;

    // Region mode: what EnterRegionMode moved and where it stood, guarded by regionMu_.
    std::mutex regionMu_;
    platform::WindowHandle savedWindow_ = 0;
    platform::WindowPlacement savedPlacement_;
    bool placementSaved_ = false;

    // Set while the tray facility reports that no tray host exists; a close then minimises.
    std::atomic<bool> trayMissing_{false};

    // Capture hotkey, guarded by hotkeyMutex_ (the hotkey lock). Declared last, so the
    // registration (and its listening thread) ends first and the press timers next, while
    // everything they call into still exists.
    std::mutex hotkeyMutex_;
    hotkey::DeferredTasks deferredTasks_;
    std::unique_ptr<platform::GlobalHotkeys> globalHotkeys_;
    std::unique_ptr<platform::HotkeyRegistration> hotkeyRegistration_;
};

}  // namespace quorvane
