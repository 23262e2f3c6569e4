// The program's windows in a Wayland session. Qt owns them; a hidden window's surface is taken
// off the compositor's scene at once, which a sync on Qt's connection confirms.
// No client may place itself or read other windows' places, so region mode makes the window
// full screen on the chosen output instead of moving it there, and there is no active window.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include "platform/wayland/output_layout.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/qt/qt_windows.h"
#include "platform/window_system.h"

namespace quorvane::platform::wayland {
namespace {

/// The output that stands at `rect` of the combined picture, as Qt's screen: matched by the
/// output's logical rectangle, which is Qt's screen geometry, else by its name.
QScreen* screenAt(const ScreenRect& rect) {
    WaylandConnection connection;
    const std::vector<const WaylandConnection::Output*> outputs = connection.outputs();
    const std::vector<ScreenRect> placed = physicalLayout(geometriesOf(outputs));
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        if (!(placed[i] == rect)) continue;
        const OutputGeometry& g = outputs[i]->geometry;
        const QRect logical(g.logicalX, g.logicalY, g.logicalWidth, g.logicalHeight);
        for (QScreen* s : QGuiApplication::screens())
            if (s->geometry() == logical) return s;
        for (QScreen* s : QGuiApplication::screens())
            if (s->name() == QString::fromStdString(g.name)) return s;
    }
    return nullptr;
}

/// Qt's own connection to the compositor.
wl_display* qtDisplay() {
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    return native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
}

/// The widget properties that hold the minimum size while region mode lifts it, and the output
/// the window was on before.
constexpr const char* kSavedMinimum = "quorvaneMinimumBeforeCover";
constexpr const char* kSavedScreen = "quorvaneScreenBeforeCover";

class WaylandWindowSystem final : public WindowSystem {
public:
    explicit WaylandWindowSystem(const GuiPort& gui) : gui_(gui) {}

    std::vector<WindowHandle> processWindows() override {
        std::vector<WindowHandle> out;
        gui_.run([&] {
            for (QWindow* w : QGuiApplication::topLevelWindows())
                if (w->handle()) out.push_back(w->winId());
        });
        return out;
    }

    bool windowOnScreen(WindowHandle handle) override {
        bool on = false;
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            // Shown, as far as the program asked: Qt calls a window covered by a full-screen one
            // unexposed (its frames stop), yet it is on the compositor's scene all the same.
            on = w && w->isVisible() && !(w->windowStates() & Qt::WindowMinimized);
        });
        return on;
    }

    // Wayland has no showing without the focus: the compositor decides.
    void showWithoutActivating(WindowHandle handle) override {
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            if (!w) return;
            if (QWidget* widget = widgetOf(w)) {
                if (widget->isMinimized()) widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
                widget->show();
            } else {
                w->show();
            }
        });
    }

    std::optional<WindowPlacement> placement(WindowHandle handle) override {
        std::optional<WindowPlacement> out;
        gui_.run([&] {
            // Only the size and the states mean anything: a client never learns its position.
            if (const QWidget* widget = widgetOf(handle)) out = placementOf(*widget);
        });
        return out;
    }

    void coverAsTopmost(WindowHandle handle, const ScreenRect& rect) override {
        QScreen* screen = nullptr;
        gui_.run([&] { screen = screenAt(rect); });
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            QWidget* widget = w ? widgetOf(w) : nullptr;
            if (!widget) return;
            QScreen* target = screen ? screen : widget->screen();
            const QRect geometry = target->geometry();
            if (!widget->property(kSavedMinimum).isValid()) {
                widget->setProperty(kSavedMinimum, widget->minimumSize());
                widget->setProperty(kSavedScreen, QVariant::fromValue(widget->screen()->name()));
            }
            widget->setMinimumSize(widget->minimumSize().boundedTo(geometry.size()));
            // A shown window asks to be full screen on the output it is on; to reach another
            // one it is shown afresh there, its geometry set while it is hidden.
            if (widget->isVisible() && widget->screen() != target) widget->hide();
            if (!widget->isVisible()) widget->setGeometry(geometry);
            widget->showFullScreen();
            widget->raise();
            widget->activateWindow();
        });
        // Full screen once the compositor's answer is applied: a state asked for before that is
        // measured against the old one, and leaving full screen right after would be lost.
        settle();
    }

    void restorePlacement(WindowHandle handle, const WindowPlacement& p) override {
        bool movedHome = false;
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            QWidget* widget = w ? widgetOf(w) : nullptr;
            if (!widget) return;
            if (const QVariant minimum = widget->property(kSavedMinimum); minimum.isValid()) {
                widget->setMinimumSize(minimum.toSize());
                widget->setProperty(kSavedMinimum, QVariant());
            }
            // Back to the output it came from. A client cannot place a window there, and the
            // compositor opens a window shown afresh on the output in use; but a full-screen
            // request names its output, and a window keeps its output when it leaves full screen.
            const QString from = widget->property(kSavedScreen).toString();
            widget->setProperty(kSavedScreen, QVariant());
            for (QScreen* s : QGuiApplication::screens()) {
                if (s->name() != from || s == widget->screen() || !widget->isVisible()) continue;
                widget->hide();
                widget->setGeometry(s->geometry());
                widget->showFullScreen();
                movedHome = true;
                break;
            }
        });
        if (movedHome) settle();
        gui_.run([&] {
            QWindow* w = findWindow(handle);
            QWidget* widget = w ? widgetOf(w) : nullptr;
            if (!widget) return;
            Qt::WindowStates state = Qt::WindowNoState;
            if (p.maximised) state |= Qt::WindowMaximized;
            if (p.fullScreen) state |= Qt::WindowFullScreen;
            if (p.minimised) state |= Qt::WindowMinimized;
            // The widget's idea of its state can lag behind the window's after the compositor's
            // first configure of a window shown afresh; the window's is the one sent on.
            widget->setWindowState(state);
            w->setWindowStates(state);
            if (state == Qt::WindowNoState) widget->resize(p.normal.width(), p.normal.height());
        });
    }

    ActiveWindowFrame activeWindowFrame() override { return {}; }

    void awaitServer() override {
        wl_display* display = qtDisplay();
        if (!display) return;
        // A sync of our own on Qt's connection, answered once the compositor has handled every
        // request Qt sent before it (the hidden window's unmapping among them). Its own queue
        // keeps Qt's events for Qt's thread.
        wl_event_queue* queue = wl_display_create_queue(display);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), queue);
        wl_callback* callback = wl_display_sync(wrapped);
        bool answered = false;
        static const wl_callback_listener listener{
            [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
        wl_callback_add_listener(callback, &listener, &answered);
        (void)dispatchUntil(display, queue, [&] { return answered; }, 1000);
        wl_callback_destroy(callback);
        wl_proxy_wrapper_destroy(wrapped);
        wl_event_queue_destroy(queue);
    }

private:
    /// The compositor has handled every request so far, and the GUI thread has taken in what it
    /// answered (a configure, handled through Qt's queued calls).
    void settle() {
        awaitServer();
        for (int i = 0; i < 3; ++i) gui_.run([] {});
    }

    const GuiPort& gui_;
};

}  // namespace

std::unique_ptr<WindowSystem> makeWindowSystem(const GuiPort& gui) { return std::make_unique<WaylandWindowSystem>(gui); }

}  // namespace quorvane::platform::wayland
