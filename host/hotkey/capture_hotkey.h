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

    /// At shutdown: withdraws the combination and drops capture events still waiting.
    void withdraw();
    /// The capture event every press sends; the tray's "Снимок" sends the same.
    CaptureEvent& captureEvent() { return event_; }

private:
    platform::GlobalHotkeys& hotkeys_;
    std::mutex mutex_;  // guards registration_
    // Declared in this order so the registration (and its listening thread) ends first and
    // the press timers next, while everything they call into still exists.
    CaptureEvent event_;
    std::unique_ptr<platform::HotkeyRegistration> registration_;
};

}  // namespace quorvane
