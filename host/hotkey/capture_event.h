#pragma once
// "tray-capture": the page's cue to take a shot, sent a moment after each press of the
// capture hotkey and each click on the tray's "Снимок".
#include "hotkey/deferred_tasks.h"

#include <QString>

#include <chrono>

namespace quorvane {

class ShellLink;

/// The wait between a press (or the tray's "Снимок") and the event, so the key or the menu
/// is off the screen before the capture flow hides the window and takes the shot.
inline constexpr std::chrono::milliseconds kCaptureEventDelay{180};

inline const QString kCaptureEvent = QStringLiteral("tray-capture");

class CaptureEvent {
public:
    explicit CaptureEvent(const ShellLink& shell) : shell_(shell) {}

    /// Sends the event kCaptureEventDelay from now, on a timer of its own per call so quick
    /// presses each get theirs. Nothing before start-up or after stop().
    void sendLater();
    /// Sends it at once; nothing before start-up, a failure is dropped (the next press tries again).
    void sendNow() const;
    /// Drops events still waiting for their delay and waits for one being sent. For the end
    /// of the program: no event may reach a shell that is going away.
    void stop() { pending_.stop(); }

private:
    const ShellLink& shell_;
    // Last: destroying it waits for running timers, which use shell_.
    hotkey::DeferredTasks pending_;
};

}  // namespace quorvane
