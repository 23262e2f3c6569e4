// Region-selection window mode: the main window covers one display, above all others,
// while the page's overlay runs; then it goes back where it was.
#include "app/app.h"

namespace quorvane {

platform::WindowHandle App::mainWindowHandle() {
    for (platform::WindowHandle window : processWindows())
        if (windowOnScreen(window)) return window;
    return 0;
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
        window = mainWindowHandle();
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
