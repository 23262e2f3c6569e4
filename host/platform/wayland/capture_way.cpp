#include "platform/wayland/capture_way.h"

#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/wayland_desktop.h"

namespace quorvane::platform::wayland {
namespace {

class UnreadableScreen final : public ScreenSource {
public:
    explicit UnreadableScreen(std::string reason) : reason_(std::move(reason)) {}

    std::vector<ScreenRect> displays() override {
        WaylandConnection connection;
        std::vector<ScreenRect> out;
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

std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse) {
    WaylandConnection probe;
    if (probe.screencopy()) return makeScreencopySource();
    return makeUnreadableScreen(
        "this desktop lets no program read the screen: its compositor offers no screen copy "
        "(zwlr_screencopy_manager_v1)");
}

}  // namespace quorvane::platform::wayland
