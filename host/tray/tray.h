#pragma once
// The tray as the program uses it: starting and ending the icon, the events its menu sends,
// and where a close sends the window while no tray exists.
#include "platform/tray_host.h"

#include <atomic>
#include <functional>
#include <mutex>

namespace quorvane {

class ShellLink;

class Tray {
public:
    struct Requests {
        std::function<void()> capture;     // "Снимок"
        std::function<void()> showWindow;  // "Развернуть", "О программе" and a double click
        std::function<void()> quit;        // "Выход" when the page does not quit in time
    };

    // How long "Выход" waits for the page to quit before the program quits without it.
    static constexpr int kQuitGraceMs = 3000;

    Tray(platform::TrayHostWatch& host, const ShellLink& shell, Requests requests)
        : host_(host), shell_(shell), requests_(std::move(requests)) {}

    /// Shows the icon on the GUI thread; nothing before start-up or without the widget
    /// application (a test of the lifecycle alone).
    void start();
    /// Removes the icon; only the first call does anything. Any thread.
    void end();
    /// What end() runs; start() sets it, tests may too.
    void setEnd(std::function<void()> end);

    /// Hides the main window, or minimises it while no tray could bring it back.
    void hideMainWindow();

    void sendAbout();
    void sendQuit();

private:
    platform::TrayHostWatch& host_;
    const ShellLink& shell_;
    Requests requests_;

    std::mutex endMutex_;
    std::function<void()> end_;
    // Set while the tray host watch reports that no tray host exists; a close then minimises.
    std::atomic<bool> trayMissing_{false};
};

}  // namespace quorvane
