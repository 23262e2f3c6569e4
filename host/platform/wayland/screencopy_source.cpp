// The screen of a wlroots compositor (sway, Hyprland, river): outputs from wl_output and
// xdg-output, pixels through the screen-copy protocol.
#include <algorithm>
#include <chrono>

#include "platform/idle_pool.h"
#include "platform/wayland/capture_way.h"
#include "platform/wayland/screencopy.h"

namespace quorvane::platform::wayland {
namespace {

/// A connection with the buffers its copies went into, kept for the next capture.
struct CopySession {
    WaylandConnection connection;
    ShmBuffers buffers;  // declared after the connection: destroyed before it closes
};

IdlePool<CopySession>& sessions() {
    // As on X11: a minute covers a burst of captures, then the memory goes back.
    static IdlePool<CopySession> pool(std::chrono::seconds(60), 4);
    return pool;
}

bool intersects(const ScreenRect& a, const ScreenRect& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

bool contains(const ScreenRect& outer, const ScreenRect& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && inner.right <= outer.right && inner.bottom <= outer.bottom;
}

/// A pooled session brought up to date with the compositor's outputs, or a fresh one.
std::unique_ptr<CopySession> freshSession() {
    std::unique_ptr<CopySession> s = sessions().take();
    if (s && s->connection.roundtrip() && s->connection.ok()) return s;
    return std::make_unique<CopySession>();
}

class ScreencopySource final : public ScreenSource {
public:
    std::vector<ScreenRect> displays() override {
        std::unique_ptr<CopySession> s = freshSession();
        if (!s->connection.ok()) return {};
        std::vector<ScreenRect> out;
        for (const ScreenRect& r : physicalLayout(geometriesOf(s->connection.outputs())))
            if (!r.empty()) out.push_back(r);
        sessions().put(std::move(s));
        return out;
    }

    CaptureResult captureRect(const ScreenRect& rect) override {
        if (rect.empty()) return {{}, "empty rectangle"};
        std::unique_ptr<CopySession> s = freshSession();
        if (!s->connection.ok()) return {{}, s->connection.failure()};
        const std::vector<const WaylandConnection::Output*> all = s->connection.outputs();
        const std::vector<ScreenRect> placed = physicalLayout(geometriesOf(all));
        std::vector<const WaylandConnection::Output*> wanted;
        std::vector<ScreenRect> wantedPlaces;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (placed[i].empty() || !intersects(placed[i], rect)) continue;
            wanted.push_back(all[i]);
            wantedPlaces.push_back(placed[i]);
        }
        if (wanted.empty()) return {{}, "the rectangle lies on no output"};

        std::vector<ShmFrame> frames;
        // A failed or timed-out copy may still be written to later: that session is not kept.
        if (std::string error = copyOutputs(s->connection, wanted, s->buffers, frames); !error.empty())
            return {{}, error};

        CaptureResult result;
        result.image.width = rect.width();
        result.image.height = rect.height();
        result.image.pixels.resize(std::size_t(rect.width()) * rect.height() * 4);
        // Parts of the rectangle between outputs read opaque black, as on X11.
        const bool covered = std::any_of(wantedPlaces.begin(), wantedPlaces.end(),
                                         [&](const ScreenRect& p) { return contains(p, rect); });
        if (!covered)
            for (std::size_t i = 0; i < result.image.pixels.size(); i += 4)
                result.image.pixels[i] = result.image.pixels[i + 1] = result.image.pixels[i + 2] = 0,
                result.image.pixels[i + 3] = 255;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            if (!placeFrame(frames[i], wantedPlaces[i], rect, result.image))
                return {{}, "output " + wanted[i]->geometry.name + " changed while it was copied"};
        }
        sessions().put(std::move(s));
        return result;
    }
};

}  // namespace

std::unique_ptr<ScreenSource> makeScreencopySource() { return std::make_unique<ScreencopySource>(); }

}  // namespace quorvane::platform::wayland
