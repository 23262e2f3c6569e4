#pragma once
// Screen captures: the display list, a display's or the active window's pixels as PNG, and
// taking the program's own windows off the screen before a shot. No state is kept between
// calls; each call asks for the displays afresh.
#include "base/result.h"
#include "capture/monitor.h"
#include "platform/screen_source.h"
#include "platform/window_system.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace quorvane {

class ShellLink;

/// The pixels of `rect` as PNG: the one path from the screen to a picture, shared by the
/// bound capture operations and the command-line screenshot.
Result<std::vector<std::uint8_t>> capturePng(platform::ScreenSource& screen, const platform::ScreenRect& rect);

/// The smallest rectangle holding every one of `displays` (empty when there are none).
platform::ScreenRect boundingRect(const std::vector<platform::ScreenRect>& displays);

class Capture {
public:
    Capture(platform::ScreenSource& screen, platform::WindowSystem& windows, const ShellLink& shell)
        : screen_(screen), windows_(windows), shell_(shell) {}

    // ---- bound operations ----
    Result<std::vector<Monitor>> ListMonitors();
    Result<QString> CaptureMonitor(qint64 index);
    Result<QString> CaptureActiveWindow();
    // Hides the program's windows and waits until they are off the screen; nothing before
    // start-up.
    void PrepareCapture();

    // ---- helpers ----
    platform::ScreenRect virtualScreenBounds();
    Result<platform::ScreenRect> activeWindowBounds();
    std::vector<platform::WindowHandle> processWindows();
    bool windowOnScreen(platform::WindowHandle window);
    bool anyProcessWindowOnScreen();
    void disableWindowTransitions();
    void waitWindowsHidden();

private:
    platform::ScreenSource& screen_;
    platform::WindowSystem& windows_;
    const ShellLink& shell_;
};

}  // namespace quorvane
