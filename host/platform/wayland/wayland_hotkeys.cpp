// The capture key in a Wayland session: no client may listen to keys typed into other
// programs' windows. Where the desktop serves the GlobalShortcuts portal (KDE Plasma) the
// program asks it for the combination; elsewhere the combination is the desktop's to bind, to
// the command that asks the running copy for a shot.
#include "platform/wayland/wayland_hotkeys.h"

#include "platform/wayland/wayland_desktop.h"
#include "platform/xdg/global_shortcuts_portal.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace quorvane::platform::wayland {
namespace {

// Characters no shell (sh, bash, the GLib word splitting GNOME's shortcuts use) reads as
// anything but part of a word. Letters of other scripts count: a path under
// /home/пользователь needs no quotes.
bool plainInShellWord(QChar c) {
    if (c.unicode() >= 0x80) return c.isLetterOrNumber();
    if (c.isLetterOrNumber()) return true;
    return QStringLiteral("/._-+,:@=").contains(c);
}

// `word` as one shell word: as it is when every character is plain, otherwise in single
// quotes, each quote inside written as '\'' (close, escaped quote, reopen).
QString shellWord(const QString& word) {
    if (!word.isEmpty() && std::all_of(word.begin(), word.end(), plainInShellWord)) return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The program's own file, resolved. The kernel's link names a replaced file "… (deleted)",
// which then resolves to nothing.
QString runningExecutable() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).canonicalFilePath();
}

QString quorvaneOnPath() {
    const QString found = QStandardPaths::findExecutable(QStringLiteral("quorvane"));
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

class DesktopBoundHotkeys final : public GlobalHotkeys {
public:
    CaptureKeyWay captureKeyWay() override {
        return {CaptureKeyWay::Kind::Desktop, captureCommand(runningExecutable(), quorvaneOnPath()).toStdString()};
    }

    // The hotkey unit asks captureKeyWay first and never comes here; the refusal is for any
    // other caller.
    HotkeyRegistrationResult registerHotkey(unsigned, int, std::function<void()>) override {
        return {nullptr, "в сеансе Wayland программа не может перехватить сочетание клавиш"};
    }
};

}  // namespace

QString captureCommand(const QString& executable, const QString& onPath) {
    const QString option = QStringLiteral(" --capture");
    // Without its own path the program can only hope the desktop finds it by name.
    if (executable.isEmpty() || executable == onPath) return QStringLiteral("quorvane") + option;
    return shellWord(executable) + option;
}

std::unique_ptr<GlobalHotkeys> makeDesktopBoundHotkeys() { return std::make_unique<DesktopBoundHotkeys>(); }

std::unique_ptr<GlobalHotkeys> makeGlobalHotkeys() {
    if (globalShortcutsPortalAvailable()) return makePortalGlobalHotkeys();
    return makeDesktopBoundHotkeys();
}

}  // namespace quorvane::platform::wayland
