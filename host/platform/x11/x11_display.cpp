/*
 * Opens a throwaway connection to find out whether the X server answers, and words a failure with
 * the display name tried.
 */
#include "platform/x11/x11_desktop.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quorvane::platform::x11 {

Status checkDisplay() {
    // Another platform plugin chosen explicitly (offscreen) checks for itself.
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    // Unset, empty or "xcb…" goes on to the connection test.
    if (qpa && *qpa && std::strncmp(qpa, "xcb", 3) != 0) return {};

    const char* name = std::getenv("DISPLAY");
    xcb_connection_t* c = xcb_connect(name, nullptr);
    const int failed = xcb_connection_has_error(c);
    // xcb_connect returns an object even on failure, so it is released either way, after its error
    // is read.
    xcb_disconnect(c);
    if (failed == 0) return {};
    const QString display = name && *name ? QString::fromLocal8Bit(name) : QStringLiteral("(DISPLAY not set)");
    return Error::wrap(QStringLiteral("no display"),
                       QStringLiteral("cannot connect to the X server ") + display);
}

}  // namespace quorvane::platform::x11
