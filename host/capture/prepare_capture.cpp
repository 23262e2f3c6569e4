// Taking the program's own windows off the screen before a shot.
#include <chrono>
#include <thread>

#include "capture/capture.h"
#include "shell/shell_link.h"

namespace quorvane {

std::vector<platform::WindowHandle> Capture::processWindows() { return windows_.processWindows(); }

bool Capture::windowOnScreen(platform::WindowHandle window) { return windows_.windowOnScreen(window); }

bool Capture::anyProcessWindowOnScreen() {
    for (platform::WindowHandle window : processWindows())
        if (windowOnScreen(window)) return true;
    return false;
}

void Capture::disableWindowTransitions() {
    // Nothing to do on X11: the server shows and hides windows at once, and show/hide
    // animations are a compositor's affair that a window cannot opt out of in a standard way.
}

void Capture::waitWindowsHidden() {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < deadline) {
        if (anyProcessWindowOnScreen()) {
            std::this_thread::sleep_for(8ms);
            continue;
        }
        // Gone from the server's view (a compositor has handled the hide: captures copy a
        // frame it composes after that); give the desktop time to repaint what they covered.
        windows_.awaitServer();
        std::this_thread::sleep_for(110ms);
        std::this_thread::sleep_for(20ms);
        return;
    }
}

void Capture::PrepareCapture() {
    Shell* shell = shell_.get();
    if (!shell) return;
    disableWindowTransitions();
    shell->hideWindow();
    waitWindowsHidden();
}

}  // namespace quorvane
