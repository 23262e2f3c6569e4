/*
 * Pure string and list helpers that decide whether the desktop is GNOME, spell a key combination
 * for it, and compute the new entry list, leaving all settings access to the caller.
 */
#include "platform/gnome/custom_keybinding.h"

#include "hotkey/parse_hotkey.h"
#include "platform/global_hotkey.h"

#include <algorithm>

namespace quorvane::platform::gnome {

bool isGnomeDesktop(const QString& currentDesktop) {
    const QStringList names = currentDesktop.split(u':', Qt::SkipEmptyParts);
    // Whole names are compared, so "ubuntu:GNOME" matches but "GNOME-Classic" alone does not; an
    // empty string yields no names and false.
    return std::any_of(names.begin(), names.end(),
                       [](const QString& name) { return name.trimmed().compare(u"GNOME", Qt::CaseInsensitive) == 0; });
}

std::optional<QString> gnomeAccelerator(unsigned modifiers, int keyCode) {
    // GTK's accelerator parser, which the settings daemon uses, takes the X key names: the
    // lower-case letter (what GNOME's own settings write for a letter), the digit, "F1".
    QString key;
    if (keyCode >= 'A' && keyCode <= 'Z') key = QChar(keyCode).toLower();
    else if (keyCode >= '0' && keyCode <= '9') key = QChar(keyCode);
    else if (keyCode >= hotkey::kKeyF1 && keyCode <= hotkey::kKeyF12)
        key = QStringLiteral("F%1").arg(keyCode - hotkey::kKeyF1 + 1);
    else return std::nullopt;

    // Table order fixes the output order, whatever bits are set: modifiers 12 (4 + 8) with key
    // code 0x7B gives "<Shift><Super>F12".
    static constexpr struct {
        unsigned bit;
        const char* name;
    } kModifiers[] = {
        {kHotkeyCtrl, "<Control>"}, {kHotkeyAlt, "<Alt>"}, {kHotkeyShift, "<Shift>"}, {kHotkeyWin, "<Super>"}};
    QString text;
    for (const auto& m : kModifiers)
        if (modifiers & m.bit) text += QLatin1String(m.name);
    return text + key;
}

QStringList withEntry(QStringList paths, const QString& path) {
    // An already listed path leaves the list equal to the input, which put() relies on to skip the
    // write.
    if (!paths.contains(path)) paths.append(path);
    return paths;
}

QStringList withoutEntry(QStringList paths, const QString& path) {
    paths.removeAll(path);
    return paths;
}

}  // namespace quorvane::platform::gnome
