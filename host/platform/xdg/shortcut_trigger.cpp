#include "platform/xdg/shortcut_trigger.h"

#include "platform/global_hotkey.h"

#include <QStringList>

namespace quorvane::platform {
namespace {

// The keysym of the key itself, as the keyboard reports it without Shift: a letter's is the
// small letter ("s"; "S" would name the shifted symbol). KDE reads either as its key S.
QString keysymName(int keyCode) {
    if (keyCode >= 'A' && keyCode <= 'Z') return QChar(keyCode - 'A' + 'a');
    if (keyCode >= '0' && keyCode <= '9') return QChar(keyCode);
    if (keyCode >= 0x70 && keyCode <= 0x7B) return QStringLiteral("F%1").arg(keyCode - 0x70 + 1);
    return {};
}

}  // namespace

QString shortcutTrigger(unsigned modifiers, int keyCode) {
    const QString key = keysymName(keyCode);
    if (key.isEmpty()) return {};
    // The format's modifier names (those of xkbcommon's XKB_MOD_NAME_* macros), in one order.
    static const std::pair<unsigned, const char*> kNames[] = {
        {kHotkeyCtrl, "CTRL"}, {kHotkeyAlt, "ALT"}, {kHotkeyShift, "SHIFT"}, {kHotkeyWin, "LOGO"}};
    QStringList parts;
    for (const auto& [bit, name] : kNames)
        if (modifiers & bit) parts << QString::fromLatin1(name);
    parts << key;
    return parts.join(QLatin1Char('+'));
}

}  // namespace quorvane::platform
