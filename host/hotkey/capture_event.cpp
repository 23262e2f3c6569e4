/*
 * Sends the page its capture cue, either at once or after a delay that stop() cancels.
 */
#include "hotkey/capture_event.h"

#include "shell/shell_link.h"

namespace quorvane {

void CaptureEvent::sendLater() {
    if (!shell_.get()) return;
    pending_.runAfter(kCaptureEventDelay, [this] { sendNow(); });
}

void CaptureEvent::sendNow() const { shell_.sendEvent(kCaptureEvent); }

}  // namespace quorvane
