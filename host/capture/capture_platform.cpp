/*
 * Creates the screen and window access on first use, unless setCapturePlatform put its own in
 * place before. The mutex covers creation and replacement but not use of the returned references,
 * which a later replacement leaves dangling.
 */
#include "app/app.h"
#include "shell/shell.h"

namespace quorvane {

void App::setCapturePlatform(std::unique_ptr<platform::ScreenSource> screen,
                             std::unique_ptr<platform::WindowSystem> windows) {
    std::lock_guard lock(platformMutex_);
    screen_ = std::move(screen);
    windows_ = std::move(windows);
}

platform::ScreenSource& App::screenSource() {
    std::lock_guard lock(platformMutex_);
    if (!screen_) screen_ = platform::makeScreenSource();
    return *screen_;
}

platform::WindowSystem& App::windowSystem() {
    std::lock_guard lock(platformMutex_);
    if (!windows_) {
        // The shell is looked up at each call, so without one the work is reported as not run.
        windows_ = platform::makeWindowSystem([this](const std::function<void()>& work) {
            Shell* shell = ctx();
            return shell && shell->runOnGui(work);
        });
    }
    return *windows_;
}

}  // namespace quorvane
