#include "platform/gui_port.h"

namespace quorvane::platform {

void GuiPort::bind(GuiRunner runner, std::function<QWidget*()> mainWindow) {
    auto next = std::make_shared<const Binding>(Binding{std::move(runner), std::move(mainWindow)});
    std::lock_guard lock(mutex_);
    binding_ = std::move(next);
}

void GuiPort::unbind() {
    std::lock_guard lock(mutex_);
    binding_.reset();
}

// NOTE: the binding is copied out so the lock is not held while the work waits for the GUI
// thread, which may itself be unbinding.
std::shared_ptr<const GuiPort::Binding> GuiPort::binding() const {
    std::lock_guard lock(mutex_);
    return binding_;
}

bool GuiPort::run(const std::function<void()>& work) const {
    const std::shared_ptr<const Binding> b = binding();
    return b && b->runner && b->runner(work);
}

QWidget* GuiPort::mainWindow() const {
    const std::shared_ptr<const Binding> b = binding();
    return b && b->mainWindow ? b->mainWindow() : nullptr;
}

}  // namespace quorvane::platform
