#pragma once
// The capture hotkey: one key combination grabbed for the whole desktop; every press asks
// the page for a shot (see capture_event.h).
#include "base/result.h"
#include "hotkey/capture_event.h"
#include "platform/global_hotkey.h"

#include <QString>

#include <memory>
#include <mutex>

namespace quorvane {

class CaptureHotkey {
public:
    CaptureHotkey(platform::GlobalHotkeys& hotkeys, const ShellLink& shell) : hotkeys_(hotkeys), event_(shell) {}

    // ---- bound operation ----
    // Replaces the combination; the normalised text on success. A text that does not parse
    // leaves the current combination working; a refused one leaves none.
    Result<QString> SetCaptureHotkey(QString text);

    /// At start-up: the default combination, unless the page has already asked for one (its
    /// saved combination wins whichever comes first). A refusal is not reported.
    void registerDefault();

    /// At shutdown: withdraws the combination and drops capture events still waiting.
    void withdraw();
    /// The capture event every press sends; the tray's "Снимок" sends the same.
    CaptureEvent& captureEvent() { return event_; }

private:
    // Parses `text` and puts it in place of the current combination; under mutex_.
    Result<QString> replaceWith(const QString& text);

    platform::GlobalHotkeys& hotkeys_;
    std::mutex mutex_;  // guards registration_ and asked_
    bool asked_ = false;  // the page has asked for a combination
    // Declared in this order so the registration (and its listening thread) ends first and
    // the press timers next, while everything they call into still exists.
    CaptureEvent event_;
    std::unique_ptr<platform::HotkeyRegistration> registration_;
};

}  // namespace quorvane
