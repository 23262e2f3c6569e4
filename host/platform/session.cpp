/*
 * Decides from environment variables whether the session counts as X11 or Wayland. sessionKindOf
 * holds the rule, and the other functions apply it to the real environment. The answers are kept
 * in statics, so later changes to the variables do not alter them.
 */
#include "platform/session.h"

#include <QList>
#include <QtGlobal>

namespace quorvane::platform {
namespace {

// The first of Qt's ';'-separated platform names, without its ':'-separated options.
QByteArray firstPlatform(const QByteArray& value) {
    // For example, "wayland-egl;xcb" gives "wayland-egl", which the caller's prefix test takes as
    // Wayland.
    QByteArray name = value.split(';').first().trimmed();
    return name.split(':').first();
}

}  // namespace

SessionKind sessionKindOf(const SessionEnvironment& env) {
    if (!env.qpaPlatform.trimmed().isEmpty())
        return firstPlatform(env.qpaPlatform).startsWith("wayland") ? SessionKind::Wayland : SessionKind::X11;
    if (!env.waylandDisplay.isEmpty() && env.sessionType != "x11") return SessionKind::Wayland;
    return SessionKind::X11;
}

SessionKind sessionKind() {
    static const SessionKind kind = sessionKindOf(
        {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")});
    return kind;
}

bool x11InsideWayland() {
    // Applies the rule again with Qt's choice left blank. The last test excludes a compositor
    // started from a console, where the type is "tty".
    static const bool inside = sessionKind() == SessionKind::X11 &&
                               sessionKindOf({QByteArray(), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE")}) ==
                                   SessionKind::Wayland &&
                               qgetenv("XDG_SESSION_TYPE") == "wayland";
    return inside;
}

void prepareQtPlatform() {
    if (sessionKind() == SessionKind::Wayland && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "wayland");
}

}  // namespace quorvane::platform
