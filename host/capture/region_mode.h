#pragma once
// Region-selection window mode: the main window covers one display, above all others, while
// the page's overlay runs; then it goes back where it was.
#include "base/result.h"
#include "platform/screen_source.h"
#include "platform/window_system.h"

#include <mutex>

namespace quorvane {

class ShellLink;

class RegionMode {
public:
    RegionMode(platform::ScreenSource& screen, platform::WindowSystem& windows, const ShellLink& shell)
        : screen_(screen), windows_(windows), shell_(shell) {}

    // ---- bound operations ----
    Status EnterRegionMode(qint64 index);
    void ExitRegionMode();

    // ---- helpers ----
    // The first of the program's windows that is on screen, or 0.
    platform::WindowHandle mainWindowHandle();
    platform::WindowHandle waitForMainWindow();

private:
    platform::ScreenSource& screen_;
    platform::WindowSystem& windows_;
    const ShellLink& shell_;

    // What EnterRegionMode moved and where it stood, guarded by mutex_.
    std::mutex mutex_;
    platform::WindowHandle savedWindow_ = 0;
    platform::WindowPlacement savedPlacement_;
    bool placementSaved_ = false;
};

}  // namespace quorvane
