#pragma once
// A connection of the host's own to the Wayland compositor (not Qt's): the outputs with their
// geometry, and the globals the screen copy and the clipboard use. One thread at a time uses a
// connection; each user makes or borrows its own.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/output_layout.h"

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct wl_output;
struct wl_shm;
struct wl_seat;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_screencopy_manager_v1;
struct zwlr_data_control_manager_v1;

namespace quorvane::platform::wayland {

class WaylandConnection {
public:
    struct Output {
        std::uint32_t global = 0;  // the registry's name for it
        wl_output* output = nullptr;
        zxdg_output_v1* xdgOutput = nullptr;
        OutputGeometry geometry;
        bool hasMode = false;
        bool hasLogical = false;
    };

    /// Connects to the compositor the environment names and learns its globals and outputs.
    WaylandConnection();
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    /// Connected and still in good order (no protocol error, compositor still there).
    bool ok() const;
    /// Why not ok, for an error text.
    std::string failure() const;

    /// Sends what is queued and handles every event up to now (outputs that came, went or
    /// changed included); false when the connection broke.
    bool roundtrip();

    /// The outputs that have a mode and a logical place, in the order the compositor
    /// announced them.
    std::vector<const Output*> outputs() const;

    wl_display* display() const { return display_; }
    wl_shm* shm() const { return shm_; }
    wl_seat* seat() const { return seat_; }
    zwlr_screencopy_manager_v1* screencopy() const { return screencopy_; }
    std::uint32_t screencopyVersion() const { return screencopyVersion_; }
    zwlr_data_control_manager_v1* dataControl() const { return dataControl_; }

    // The registry's events (public for the listener table).
    static void onGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);

private:
    void addOutput(std::uint32_t name, std::uint32_t version);
    void watchLogical(Output& output);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_seat* seat_ = nullptr;
    zxdg_output_manager_v1* xdgOutputs_ = nullptr;
    zwlr_screencopy_manager_v1* screencopy_ = nullptr;
    std::uint32_t screencopyVersion_ = 0;
    zwlr_data_control_manager_v1* dataControl_ = nullptr;
    std::vector<std::unique_ptr<Output>> outputs_;
};

/// Handles events of `queue` (the display's default queue when null) until `done` says so, the
/// connection breaks or `timeoutMs` has passed; empty when done, else what went wrong. Safe
/// beside another thread reading the same display (Qt's), as libwayland's reading protocol is
/// followed.
std::string dispatchUntil(wl_display* display, wl_event_queue* queue, const std::function<bool()>& done, int timeoutMs);

/// The outputs' geometries, in the connection's order.
std::vector<OutputGeometry> geometriesOf(const std::vector<const WaylandConnection::Output*>& outputs);

}  // namespace quorvane::platform::wayland
