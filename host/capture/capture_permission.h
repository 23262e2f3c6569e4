#pragma once
// The desktop's permission to read the screen, where captures depend on the user's answer to
// the desktop's question (GNOME asks once and keeps the answer): the page is told while a
// capture waits for that answer, may read the kept answer to explain a refusal, and may take a
// kept refusal back so the desktop asks again.
#include "base/result.h"
#include "platform/screen_source.h"

#include <QString>

namespace quorvane {

class ShellLink;

class CapturePermission {
public:
    /// Sends "capture-permission-asked" to the page each time a capture begins to wait for
    /// the user's answer.
    CapturePermission(platform::ScreenSource& screen, const ShellLink& shell);

    // ---- bound operations ----
    // The answer the desktop keeps: "allowed", "refused", "unanswered" (the desktop asks at
    // the next shot), or "" where captures ask no one or the desktop cannot tell.
    QString ScreenshotPermission();
    // Takes a kept refusal back, so the desktop asks the user again at the next shot.
    Status AskScreenshotPermissionAgain();

private:
    platform::ScreenPermission* permission_;
};

}  // namespace quorvane
