/*
 * Connects the page to the permission object that the screen source may provide. The constructor
 * fetches that object once and registers a notice on it; the two operations later read or clear
 * the stored answer through the same pointer. Where the source gives none, each of them returns
 * before touching it.
 */
#include "capture/capture_permission.h"

#include "shell/shell_link.h"

namespace quorvane {

CapturePermission::CapturePermission(platform::ScreenSource& screen, const ShellLink& shell)
    : permission_(screen.permission()) {
    // The notice captures shell by reference, so shell must outlive every call of the notice.
    if (permission_)
        permission_->setAskedNotice([&shell] { shell.sendEvent(QStringLiteral("capture-permission-asked")); });
}

QString CapturePermission::ScreenshotPermission() {
    if (!permission_) return {};
    switch (permission_->storedAnswer()) {
        case platform::StoredAnswer::Yes: return QStringLiteral("allowed");
        case platform::StoredAnswer::No: return QStringLiteral("refused");
        case platform::StoredAnswer::None: return QStringLiteral("unanswered");
        // Unknown leaves the switch and shares the empty result with a missing permission object.
        case platform::StoredAnswer::Unknown: break;
    }
    return {};
}

Status CapturePermission::AskScreenshotPermissionAgain() {
    if (!permission_) return Error(QStringLiteral("рабочий стол не спрашивает разрешения на снимки экрана"));
    Status forgotten = permission_->forgetAnswer();
    if (!forgotten.ok()) return Error::wrap(QStringLiteral("не удалось сбросить запрет снимков экрана"), forgotten.error());
    return {};
}

}  // namespace quorvane
