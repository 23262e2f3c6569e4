#pragma once
// The capture hotkey: one key combination grabbed for the whole desktop; every press asks
// the page for a shot (see capture_event.h). Where the session lets no program grab keys,
// the desktop binds the combination to a command instead, and this unit says which; where the
// desktop's keyboard settings take an entry of the program's own (GNOME), it writes that entry
// on the user's request.
#include "base/result.h"
#include "hotkey/capture_event.h"
#include "platform/desktop_shortcut.h"
#include "platform/global_hotkey.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <mutex>

namespace quorvane {

class CaptureHotkey {
public:
    CaptureHotkey(platform::GlobalHotkeys& hotkeys, platform::DesktopShortcut& shortcut, const ShellLink& shell)
        : hotkeys_(hotkeys), shortcut_(shortcut), event_(shell) {}

    // ---- bound operations ----
    // Replaces the combination; the normalised text on success. A text that does not parse
    // leaves the current combination working; a refused one leaves none. Where the desktop
    // binds the key, fails saying which command to bind.
    Result<QString> SetCaptureHotkey(QString text);

    // How the capture key works in this session: {"kind": "grab"} where SetCaptureHotkey
    // grabs the combination, {"kind": "desktop", "command": "quorvane --capture"} where the
    // user binds one to that command in the desktop's keyboard settings, with
    // "offersShortcut": true where SetDesktopShortcut can do that for the user.
    QJsonObject CaptureHotkeyWay();

    // Whether the program's own entry is in the desktop's keyboard settings now, as they read;
    // false where they take none.
    Result<bool> HasDesktopShortcut();

    // With `on`, writes the program's entry in the desktop's keyboard settings: the capture
    // command on `text`'s combination, replacing the entry's earlier one; answers the
    // normalised text. Without, removes the entry (and nothing else); answers "". Fails where
    // the desktop offers no such entry, on a text that does not parse, and with the desktop's
    // reason where its settings refuse.
    Result<QString> SetDesktopShortcut(bool on, QString text);

    /// At start-up: the default combination, unless the page has already asked for one (its
    /// saved combination wins whichever comes first) or the desktop binds the key. A refusal
    /// is not reported.
    void registerDefault();

    /// At shutdown: withdraws the combination and drops capture events still waiting.
    void withdraw();
    /// The capture event every press sends; the tray's "Снимок" sends the same.
    CaptureEvent& captureEvent() { return event_; }

private:
    // Parses `text` and puts it in place of the current combination; under mutex_.
    Result<QString> replaceWith(const QString& text);

    platform::GlobalHotkeys& hotkeys_;
    platform::DesktopShortcut& shortcut_;
    std::mutex mutex_;  // guards registration_ and asked_
    bool asked_ = false;  // the page has asked for a combination
    // Declared in this order so the registration (and its listening thread) ends first and
    // the press timers next, while everything they call into still exists.
    CaptureEvent event_;
    std::unique_ptr<platform::HotkeyRegistration> registration_;
};

}  // namespace quorvane
