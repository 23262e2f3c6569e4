#include "windowfit.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace windowfit {
namespace {

// Qt reports the screen in device-independent pixels and knows the scale it derived from the
// system DPI (Xft.dpi on X11); the physical work area is the two multiplied. The window sizes
// computed from it are taken in the same device-independent pixels.
class DesktopQuery : public WorkAreaQuery {
public:
    std::optional<Rect> workArea() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return std::nullopt;
        const QRect r = screen->availableGeometry();
        const double dpr = screen->devicePixelRatio();
        return Rect{static_cast<int>(std::lround(r.left() * dpr)),
                    static_cast<int>(std::lround(r.top() * dpr)),
                    static_cast<int>(std::lround((r.left() + r.width()) * dpr)),
                    static_cast<int>(std::lround((r.top() + r.height()) * dpr))};
    }
    int systemDpi() const override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return 0;
        return static_cast<int>(std::lround(96.0 * screen->devicePixelRatio()));
    }
};

}  // namespace

const WorkAreaQuery& desktopQuery() {
    static const DesktopQuery query;
    return query;
}

}  // namespace windowfit
