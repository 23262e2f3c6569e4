#include "app/app.h"

#include "shell/shell.h"

#include <exception>

namespace quorvane {

void App::startup(Shell* context) {
    // Published before anything below starts, so every thread those steps start (tray,
    // hotkey listener) sees the context set.
    Shell* expected = nullptr;
    if (!ctx_.compare_exchange_strong(expected, context, std::memory_order_acq_rel)) return;

    // Start-up steps that follow, in this order, each added by its own area:
    //   1. the update service client (lives for the whole run);
    //   2. the tray icon and its menu (stores its end operation with setSystrayEnd);
    startSystray();
    //   3. the default capture hotkey; the page registers the user's own once its settings
    //      are loaded, and a failure here (combination taken) is not the user's concern yet.
    (void)SetCaptureHotkey(QStringLiteral("Ctrl+Shift+S"));
}

bool App::beforeClose() {
    if (allowQuit_.load(std::memory_order_acquire)) return false;
    if (Shell* shell = ctx()) hideMainWindow(shell);
    return true;
}

void App::shutdown() { shutdownSystray(); }

void App::HideToTray() {
    if (Shell* shell = ctx()) hideMainWindow(shell);
}

void App::ShowMainWindow() {
    Shell* shell = ctx();
    if (!shell) return;
    shell->showWindow();
    shell->unminimiseWindow();
}

void App::QuitApplication() {
    Shell* shell = ctx();
    if (!shell) return;
    // Set before the request, so the before-close hook that answers it lets it through.
    allowQuit_.exchange(true, std::memory_order_acq_rel);
    shell->quit();
}

bool App::CanCloseWindow() const { return allowQuit_.load(std::memory_order_acquire); }

void App::shutdownSystray() {
    unregisterHotkey();
    std::function<void()> end;
    {
        std::lock_guard lock(systrayMutex_);
        end = std::exchange(systrayEnd_, nullptr);
    }
    if (end) end();
}

void App::setSystrayEnd(std::function<void()> end) {
    std::lock_guard lock(systrayMutex_);
    systrayEnd_ = std::move(end);
}

void App::emitEvent(const QString& name) {
    Shell* shell = ctx();
    if (!shell) return;
    try {
        shell->sendEvent(name);
    } catch (const std::exception&) {
        // Events are best effort: the sender carries on.
    }
}

}  // namespace quorvane
