#pragma once
// The screen as the desktop's screenshot portal gives it: one picture of the whole desktop per
// capture run, each display cut from it. Where GNOME and KDE Plasma let a program read the
// screen, and where an X client runs inside a Wayland session.
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "platform/screen_source.h"
#include "platform/xdg/permission_store.h"
#include "platform/xdg/portal_picture.h"
#include "platform/xdg/screenshot_portal.h"

namespace quorvane::platform {

struct PortalSourceParts {
    /// The displays, asked afresh for every list and every capture.
    std::function<std::vector<PortalDisplay>()> displays;
    /// The window a desktop's question belongs to, as the portal names windows ("" for none).
    std::function<QString()> parentWindow = [] { return QString(); };
    /// The call itself: the PNG of the whole desktop (the portal; tests hand in their own).
    std::function<PortalAnswer(const QString& parentWindow, const PortalWait& wait)> screenshot = portalScreenshot;
    /// The user's answer the desktop keeps, and taking it back (the permission store).
    std::function<StoredAnswer()> storedAnswer = [] { return storedScreenshotAnswer(); };
    std::function<Status()> forgetAnswer = [] { return forgetScreenshotAnswer(); };
};

std::unique_ptr<ScreenSource> makePortalScreenSource(PortalSourceParts parts);

}  // namespace quorvane::platform
