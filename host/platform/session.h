#pragma once
// The kind of desktop session the program runs in, decided once at start from the environment.
// The platform pieces, Qt's platform plugin and the way the screen is read all follow it, so a
// Wayland session never talks to an X server through XWayland (whose pictures of native
// windows are black).
#include <QByteArray>

namespace quorvane::platform {

enum class SessionKind { X11, Wayland };

/// The environment variables the choice reads.
struct SessionEnvironment {
    QByteArray qpaPlatform;     // QT_QPA_PLATFORM: a platform the user chose for Qt
    QByteArray waylandDisplay;  // WAYLAND_DISPLAY
    QByteArray sessionType;     // XDG_SESSION_TYPE, as the login manager set it
};

/// Wayland when Qt is told to use it, or when a compositor is named and the login did not
/// start an X11 session (a compositor started from a console says "tty"); X11 otherwise,
/// a platform the user chose for Qt that is neither (offscreen, say) included.
SessionKind sessionKindOf(const SessionEnvironment& env);

/// The running session's kind, read from the environment at the first call.
SessionKind sessionKind();

/// The program runs as an X client although the login is a Wayland one (the user chose
/// QT_QPA_PLATFORM=xcb): XWayland's pictures of the Wayland windows are black, so the screen
/// is read through the desktop's portal instead.
bool x11InsideWayland();

/// Before the QApplication is made: in a Wayland session Qt gets its Wayland platform unless
/// the user chose one (Qt 6.4 would otherwise pick X11 through XWayland on some desktops).
void prepareQtPlatform();

}  // namespace quorvane::platform
