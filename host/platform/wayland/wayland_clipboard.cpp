// The clipboard of a Wayland session: the compositor's data control where it offers it; else
// Qt's, which the compositor takes only from the window holding the keyboard focus (it checks
// the serial of an input event there), confirmed by the compositor sending the new selection
// back to that window. Qt alone would report a refused copy as made.
#include <QClipboard>
#include <QGuiApplication>
#include <QObject>

#include <atomic>
#include <chrono>
#include <memory>

#include "platform/qt/qt_clipboard.h"
#include "platform/wayland/data_control_clipboard.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_desktop.h"

namespace quorvane::platform::wayland {
namespace {

class FocusedClipboard final : public Clipboard {
public:
    FocusedClipboard(const GuiPort& gui, std::unique_ptr<WindowSystem> windows)
        : gui_(gui), qt_(makeQtClipboard(gui)), windows_(std::move(windows)) {}

    ~FocusedClipboard() override {
        gui_.run([this] { QObject::disconnect(watch_); });
    }
    FocusedClipboard(const FocusedClipboard&) = delete;
    FocusedClipboard& operator=(const FocusedClipboard&) = delete;

    Status put(const ClipboardFormats& formats) override {
        bool focused = false;
        gui_.run([&] {
            focused = QGuiApplication::focusWindow() != nullptr;
            if (!watch_ && QGuiApplication::clipboard())
                // The counter, not this object, goes into the connection: it may outlive us
                // when the GUI thread is gone before we are.
                watch_ = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed,
                                          [changes = changes_](QClipboard::Mode mode) {
                                              if (mode == QClipboard::Clipboard) ++*changes;
                                          });
        });
        if (!focused)
            return Error::wrap(QStringLiteral("clipboard failed"),
                               QStringLiteral("this desktop takes a copy only from the window in use, and the "
                                              "program's window is not it"));
        const int before = *changes_;
        if (Status put = qt_->put(formats); !put.ok()) return put;
        // Qt reports its own change at once. A compositor that takes the copy sends the new
        // selection back: one more change, handled on the GUI thread once the sync below is
        // answered. One that ignores it (a stale input serial) sends nothing; one that refuses
        // may clear the selection and offer its own kept copy of an older one: two more. One
        // that cancels the offer (GNOME's, for a window without the keyboard focus although
        // Qt still counts it in use) makes Qt drop it: one more change too, but no longer ours.
        windows_->awaitServer();
        for (int i = 0; i < 3; ++i) gui_.run([] {});
        if (*changes_ - before != 2 || !qt_->owns())
            return Error::wrap(QStringLiteral("clipboard failed"), QStringLiteral("the compositor refused the copy"));
        return {};
    }

    bool owns() override { return qt_->owns(); }

private:
    const GuiPort& gui_;
    std::unique_ptr<Clipboard> qt_;
    std::unique_ptr<WindowSystem> windows_;  // for waiting on the compositor
    QMetaObject::Connection watch_;
    std::shared_ptr<std::atomic<int>> changes_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

std::unique_ptr<Clipboard> makeClipboard(const GuiPort& gui) {
    if (std::unique_ptr<Clipboard> own = makeDataControlClipboard(std::make_unique<WaylandConnection>())) return own;
    return std::make_unique<FocusedClipboard>(gui, wayland::makeWindowSystem(gui));
}

}  // namespace quorvane::platform::wayland
