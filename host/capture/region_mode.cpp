// Region-selection window mode: the main window covers one display, above all others,
// while the page's overlay runs; then it goes back where it was.
#include <chrono>
#include <thread>

#include "capture/region_mode.h"
#include "shell/shell_link.h"

namespace quorvane {

platform::WindowHandle RegionMode::mainWindowHandle() {
    for (platform::WindowHandle window : windows_.processWindows())
        if (windows_.windowOnScreen(window)) return window;
    return 0;
}

// A shown window becomes viewable only once the window manager has mapped it, which on X11
// happens after the show request returns; look again until then, for a bounded time.
platform::WindowHandle RegionMode::waitForMainWindow() {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 1500ms;
    for (;;) {
        if (platform::WindowHandle window = mainWindowHandle()) return window;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(8ms);
    }
}

Status RegionMode::EnterRegionMode(qint64 index) {
    if (!shell_.get()) return Error(QStringLiteral("окно недоступно"));
    const std::vector<platform::ScreenRect> displays = screen_.displays();
    if (index < 0 || index >= static_cast<qint64>(displays.size()))
        return Error(QStringLiteral("экран %1 вне диапазона").arg(index));
    const platform::ScreenRect display = displays[static_cast<std::size_t>(index)];

    platform::WindowHandle window = mainWindowHandle();
    if (!window) {
        for (platform::WindowHandle w : windows_.processWindows()) windows_.showWithoutActivating(w);
        window = waitForMainWindow();
        if (!window) return Error(QStringLiteral("окно программы не найдено"));
    }

    std::lock_guard lock(mutex_);
    std::optional<platform::WindowPlacement> placement = windows_.placement(window);
    if (!placement) return Error(QStringLiteral("не удалось запомнить положение окна"));
    savedWindow_ = window;
    savedPlacement_ = *placement;
    placementSaved_ = true;
    windows_.coverAsTopmost(window, display);
    return {};
}

void RegionMode::ExitRegionMode() {
    std::lock_guard lock(mutex_);
    if (!placementSaved_ || !savedWindow_) return;
    windows_.restorePlacement(savedWindow_, savedPlacement_);
    placementSaved_ = false;
    savedWindow_ = 0;
}

}  // namespace quorvane
