/*
 * Picks how a Wayland session's screen is read and builds the matching ScreenSource.
 * makeScreenSource tries the ways in a fixed order and ends with a source that lists displays but
 * fails its captures. Both portal-based ways take their displays from portalDisplays; the KWin one
 * also brings a screenshot function of its own.
 */
#include "platform/wayland/capture_way.h"

#include "platform/wayland/kwin_screenshot.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_desktop.h"
#include "platform/xdg/portal_screen_source.h"
#include "platform/xdg/screenshot_portal.h"

#include <atomic>
#include <memory>

namespace quorvane::platform::wayland {
namespace {

class UnreadableScreen final : public ScreenSource {
public:
    explicit UnreadableScreen(std::string reason) : reason_(std::move(reason)) {}

    std::vector<ScreenRect> displays() override {
        WaylandConnection connection;
        std::vector<ScreenRect> out;
        // Empty rectangles can be dropped here because nothing is matched to them by index, unlike
        // in portalDisplays.
        for (const ScreenRect& r : physicalLayout(geometriesOf(connection.outputs())))
            if (!r.empty()) out.push_back(r);
        return out;
    }
    CaptureResult captureRect(const ScreenRect&) override { return {{}, reason_}; }

private:
    std::string reason_;
};

}  // namespace

std::unique_ptr<ScreenSource> makeUnreadableScreen(std::string reason) {
    return std::make_unique<UnreadableScreen>(std::move(reason));
}

std::vector<PortalDisplay> portalDisplays() {
    WaylandConnection connection;
    const std::vector<const WaylandConnection::Output*> outputs = connection.outputs();
    const std::vector<ScreenRect> placed = physicalLayout(geometriesOf(outputs));
    std::vector<PortalDisplay> out;
    // Index i must mean the same output in both lists, so physicalLayout has to return one
    // rectangle per geometry, in order.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const OutputGeometry& g = outputs[i]->geometry;
        out.push_back({QRect(g.logicalX, g.logicalY, g.logicalWidth, g.logicalHeight), placed[i]});
    }
    return out;
}

/// KWin's own screenshots while KWin allows them (an installed copy: its desktop entry asks),
/// else the screenshot portal, for the rest of the run.
PortalSourceParts kwinThenPortal() {
    PortalSourceParts parts{portalDisplays};
    // Shared, so copies of the function see the same flag, and atomic because captures may run on
    // several threads.
    auto refused = std::make_shared<std::atomic<bool>>(false);
    parts.screenshot = [refused](const QString& parentWindow, const PortalWait& wait) {
        if (!*refused) {
            PortalAnswer answer = kwinWorkspaceShot(wait.answerMs);
            // Only a refusal moves on to the portal, within the same capture. Any other answer is
            // returned as it is, and KWin is asked again next time.
            if (answer.kind != PortalAnswer::Kind::Refused) return answer;
            *refused = true;
        }
        return portalScreenshot(parentWindow, wait);
    };
    return parts;
}

std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse) {
    WaylandConnection probe;
    if (probe.screencopy()) return makeScreencopySource();
    // Asked before the portal: the source made here already falls back to it, whereas the reverse
    // order would pass KWin over wherever both exist.
    if (kwinScreenshotOffered()) return makePortalScreenSource(kwinThenPortal());
    if (screenshotPortalAvailable()) return makePortalScreenSource({portalDisplays});
    return makeUnreadableScreen(
        "this desktop lets no program read the screen: its compositor offers no screen copy "
        "(zwlr_screencopy_manager_v1) and no screenshot portal answers (org.freedesktop.portal.Screenshot)");
}

}  // namespace quorvane::platform::wayland
