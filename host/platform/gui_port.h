#pragma once
// The GUI thread as the platform pieces reach it. The pieces are made in main, before any
// window exists; the shell's runner is bound once the shell is up. Until then, and after it
// is unbound, every request is refused, so a piece asked too early answers "nothing
// happened" instead of touching widgets from the wrong thread.
#include <functional>
#include <memory>
#include <mutex>

class QWidget;

namespace quorvane::platform {

/// Runs a piece of work on the GUI thread and waits for it; false when it could not run.
using GuiRunner = std::function<bool(const std::function<void()>&)>;

class GuiPort {
public:
    GuiPort() = default;
    GuiPort(const GuiPort&) = delete;
    GuiPort& operator=(const GuiPort&) = delete;

    /// From now on work goes through `runner`; `mainWindow` names the window dialogs belong to.
    void bind(GuiRunner runner, std::function<QWidget*()> mainWindow);
    /// Refuses work again. Work already running finishes.
    void unbind();

    /// Runs `work` on the GUI thread and waits for it; false when unbound or refused. Any thread.
    bool run(const std::function<void()>& work) const;
    /// The main window, or null when unbound. Only on the GUI thread (inside run).
    QWidget* mainWindow() const;

private:
    struct Binding {
        GuiRunner runner;
        std::function<QWidget*()> mainWindow;
    };
    std::shared_ptr<const Binding> binding() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const Binding> binding_;
};

}  // namespace quorvane::platform
