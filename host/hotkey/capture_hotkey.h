#pragma once
// The capture hotkey's link to the page: on a press the page gets "tray-capture" 180 ms later.
// The App operations themselves (SetCaptureHotkey, unregisterHotkey, emitCaptureEventDeferred,
// emitCaptureEvent) are declared in app/app.h and defined in capture_hotkey.cpp.
#include <QString>

#include <chrono>

namespace quorvane {

class App;

/// The wait between a press (or the tray's "Снимок") and the event, so the key or the menu
/// is off the screen before the capture flow hides the window and takes the shot.
inline constexpr std::chrono::milliseconds kCaptureEventDelay{180};

inline const QString kCaptureEvent = QStringLiteral("tray-capture");

/// Sends "tray-capture" when the App exists and start-up has stored its context; failures
/// while sending are dropped.
void emitRuntimeCapture(App* app);

}  // namespace quorvane
