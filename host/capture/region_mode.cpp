// Region-selection window mode: the main window covers one display, above all others,
// while the page's overlay runs; then it goes back where it was.
#include <chrono>
#include <thread>

#include "app/app.h"

namespace quorvane {

platform::WindowHandle App::mainWindowHandle() {
    for (platform::WindowHandle window : processWindows())
        if (windowOnScreen(window)) return window;
    return 0;
}

// A shown window becomes viewable only once the window manager has mapped it, which on X11
// happens after the show request returns; look again until then, for a bounded time.
platform::WindowHandle App::waitForMainWindow() {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 1500ms;
    for (;;) {
        if (platform::WindowHandle window = mainWindowHandle()) return window;
        if (std::chrono::steady_clock::now() >= deadline) return 0;
        std::this_thread::sleep_for(8ms);
    }
}

Status App::EnterRegionMode(qint64 index) {
    if (!ctx()) return Error(QStringLiteral("окно недоступно"));
    platform::ScreenSource& screen = screenSource();
    const int n = screen.displayCount();
    if (index < 0 || index >= n) return Error(QStringLiteral("экран %1 вне диапазона").arg(index));
    const platform::ScreenRect display = screen.displayBounds(static_cast<int>(index));

    platform::WindowSystem& windows = windowSystem();
    platform::WindowHandle window = mainWindowHandle();
    if (!window) {
        for (platform::WindowHandle w : processWindows()) windows.showWithoutActivating(w);
        window = waitForMainWindow();
        if (!window) return Error(QStringLiteral("окно программы не найдено"));
    }

    std::lock_guard lock(regionMu_);
    std::optional<platform::WindowPlacement> placement = windows.placement(window);
    if (!placement) return Error(QStringLiteral("не удалось запомнить положение окна"));
    savedWindow_ = window;
    savedPlacement_ = *placement;
    placementSaved_ = true;
    windows.coverAsTopmost(window, display);
    return {};
}

void App::ExitRegionMode() {
    std::lock_guard lock(regionMu_);
    if (!placementSaved_ || !savedWindow_) return;
    windowSystem().restorePlacement(savedWindow_, savedPlacement_);
    placementSaved_ = false;
    savedWindow_ = 0;
}

}  // namespace quorvane
