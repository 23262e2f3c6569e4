#pragma once
// The program's XDG autostart entry: writing it so that a desktop's launcher starts exactly
// the given program file, and reading one back the way a desktop decides whether to start it.
#include <QByteArray>
#include <QString>

namespace quorvane::autostart {

/// The Exec value that starts `executable` with the one argument "-autostart", as it stands
/// in the file: the path quoted by the Exec rules, then the file's string escapes, then every
/// "%" doubled so no launcher takes part of the path for a field code.
QString execValue(const QString& executable);

/// The whole entry (UTF-8) that starts `executable` with "-autostart" when the user signs in.
QByteArray entryText(const QString& executable);

/// True when `bytes` read as a desktop entry (the "Desktop Entry" group first, every line a
/// comment, a group header or a key=value pair) with an Exec key, and the desktop is not told
/// to skip it (Hidden=true or X-GNOME-Autostart-enabled=false).
bool entryStartsProgram(const QByteArray& bytes);

}  // namespace quorvane::autostart
