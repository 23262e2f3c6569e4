#pragma once
// GNOME's custom keybindings as its settings daemon keeps them: a list of settings paths under
// org.gnome.settings-daemon.plugins.media-keys, and at each path an entry of the relocatable
// schema …media-keys.custom-keybinding (name, command, binding). The program owns one path;
// this file holds the pure parts of writing it (the accelerator text, the list with that path
// in or out), tested without GNOME; gnome_desktop_shortcut.cpp does the reading and writing.
#include <QString>
#include <QStringList>

#include <optional>

namespace quorvane::platform::gnome {

inline constexpr char kMediaKeysSchema[] = "org.gnome.settings-daemon.plugins.media-keys";
inline constexpr char kEntryListKey[] = "custom-keybindings";
inline constexpr char kEntrySchema[] = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
/// The program's own entry, beside the daemon's customN ones.
inline constexpr char kOwnEntryPath[] = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/quorvane/";
/// What GNOME's keyboard settings list the entry as.
inline constexpr char kOwnEntryName[] = "Quorvane";

/// Whether XDG_CURRENT_DESKTOP (a colon-separated list, "ubuntu:GNOME") names GNOME.
bool isGnomeDesktop(const QString& currentDesktop);

/// The combination in GNOME's accelerator syntax: modifiers (HotkeyModifier bits) as
/// <Control><Alt><Shift><Super>, then the key's name ("s", "7", "F12"), e.g.
/// "<Control><Shift>s". Empty for a key code the hotkey grammar does not produce.
std::optional<QString> gnomeAccelerator(unsigned modifiers, int keyCode);

/// `paths` with `path` appended when it is missing, every other entry left in its place.
QStringList withEntry(QStringList paths, const QString& path);

/// `paths` without `path` (every copy of it), every other entry left in its place.
QStringList withoutEntry(QStringList paths, const QString& path);

}  // namespace quorvane::platform::gnome
