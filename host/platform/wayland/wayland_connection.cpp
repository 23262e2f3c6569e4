/*
 * Connects to the compositor, binds the globals the host uses and keeps one heap-allocated Output
 * per wl_output, filled in by event callbacks. The registry listener passes each global to
 * onGlobal; outputs then get a mode and transform from wl_output and a logical rectangle and name
 * from xdg-output. The callbacks hold raw pointers to the connection and its Outputs and run only
 * while events are dispatched, as in roundtrip or dispatchUntil. An Output shows up in outputs()
 * once both halves have arrived.
 */
#include "platform/wayland/wayland_connection.h"

#include <wayland-client.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "wlr-data-control-unstable-v1-client.h"
#include "wlr-screencopy-unstable-v1-client.h"
#include "xdg-output-unstable-v1-client.h"

namespace quorvane::platform::wayland {
namespace {

using Output = WaylandConnection::Output;

// wl_output: the current mode and the transform; position and scale come from xdg-output,
// which speaks the compositor's logical units.
void outputGeometry(void* data, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t transform) {
    static_cast<Output*>(data)->geometry.transform = transform;
}
// Modes without the current flag are skipped, so a 1280x720 entry announced beside a current
// 1920x1080 one leaves the stored size alone.
void outputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    if (!(flags & WL_OUTPUT_MODE_CURRENT)) return;
    auto* o = static_cast<Output*>(data);
    o->geometry.modeWidth = width;
    o->geometry.modeHeight = height;
    o->hasMode = width > 0 && height > 0;
}
// Empty but required: libwayland calls straight through the listener table, so every event the
// bound version can send needs a function.
void outputDone(void*, wl_output*) {}
void outputScale(void*, wl_output*, int32_t) {}
void outputName(void*, wl_output*, const char*) {}
void outputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener{outputGeometry, outputMode, outputDone, outputScale, outputName,
                                         outputDescription};

void logicalPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* o = static_cast<Output*>(data);
    o->geometry.logicalX = x;
    o->geometry.logicalY = y;
}
void logicalSize(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* o = static_cast<Output*>(data);
    o->geometry.logicalWidth = width;
    o->geometry.logicalHeight = height;
    // A zero or negative size clears the flag again, which drops the output from outputs() until a
    // usable size arrives.
    o->hasLogical = width > 0 && height > 0;
}
void xdgDone(void*, zxdg_output_v1*) {}
void xdgName(void* data, zxdg_output_v1*, const char* name) { static_cast<Output*>(data)->geometry.name = name; }
void xdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener{logicalPosition, logicalSize, xdgDone, xdgName, xdgDescription};

const wl_registry_listener kRegistryListener{
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        WaylandConnection::onGlobal(data, registry, name, interface, version);
    },
    [](void* data, wl_registry* registry, uint32_t name) { WaylandConnection::onGlobalRemove(data, registry, name); }};

// Binding above the offered version is a protocol error that ends the connection, hence the
// smaller of the two: offered 1 and wanted 2 binds 1, offered 5 and wanted 3 binds 3.
template <typename T>
T* bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

// On failure the object still exists with whatever was bound so far, so callers ask ok() before
// relying on it. Outputs announced before the xdg-output manager get their logical description
// requested between the two rounds.
WaylandConnection::WaylandConnection() {
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The first round brings the globals, the second the outputs' descriptions.
    if (wl_display_roundtrip(display_) < 0) return;
    if (xdgOutputs_)
        for (auto& o : outputs_) watchLogical(*o);
    wl_display_roundtrip(display_);
}

WaylandConnection::~WaylandConnection() {
    // Without a display nothing else was ever created. Otherwise the proxies go first, as they
    // belong to the display that the disconnect frees.
    if (!display_) return;
    for (auto& o : outputs_) {
        if (o->xdgOutput) zxdg_output_v1_destroy(o->xdgOutput);
        wl_output_destroy(o->output);
    }
    if (xdgOutputs_) zxdg_output_manager_v1_destroy(xdgOutputs_);
    if (screencopy_) zwlr_screencopy_manager_v1_destroy(screencopy_);
    if (dataControl_) zwlr_data_control_manager_v1_destroy(dataControl_);
    if (seat_) wl_seat_destroy(seat_);
    if (shm_) wl_shm_destroy(shm_);
    if (registry_) wl_registry_destroy(registry_);
    wl_display_disconnect(display_);
}

// The display's error is sticky: once set, the connection stays unusable.
bool WaylandConnection::ok() const { return display_ && wl_display_get_error(display_) == 0; }

std::string WaylandConnection::failure() const {
    if (!display_) return "cannot connect to the Wayland compositor";
    const int error = wl_display_get_error(display_);
    if (error == 0) return {};
    return std::string("the connection to the Wayland compositor broke: ") + std::strerror(error);
}

bool WaylandConnection::roundtrip() { return display_ && wl_display_roundtrip(display_) >= 0; }

// The pointers are borrowed. New outputs do not move them, but handling an output's removal, for
// instance in roundtrip, frees the one concerned, so fetch the list again afterwards.
std::vector<const Output*> WaylandConnection::outputs() const {
    std::vector<const Output*> out;
    for (const auto& o : outputs_)
        if (o->hasMode && o->hasLogical) out.push_back(o.get());
    return out;
}

void WaylandConnection::onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                 uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    // A string_view makes the comparisons below go by content instead of by address.
    const std::string_view what(interface);
    if (what == wl_output_interface.name) {
        self->addOutput(name, version);
    } else if (what == wl_shm_interface.name) {
        self->shm_ = bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (what == wl_seat_interface.name && !self->seat_) {
        self->seat_ = bind<wl_seat>(registry, name, &wl_seat_interface, version, 1);
    } else if (what == zxdg_output_manager_v1_interface.name) {
        self->xdgOutputs_ = bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
    } else if (what == zwlr_screencopy_manager_v1_interface.name) {
        // Keeps the version actually bound, so that users of screencopy() know which requests and
        // events they may count on.
        self->screencopyVersion_ = std::min<uint32_t>(version, 3);
        self->screencopy_ =
            bind<zwlr_screencopy_manager_v1>(registry, name, &zwlr_screencopy_manager_v1_interface, version, 3);
    } else if (what == zwlr_data_control_manager_v1_interface.name) {
        self->dataControl_ =
            bind<zwlr_data_control_manager_v1>(registry, name, &zwlr_data_control_manager_v1_interface, version, 2);
    }
}

// Runs for any global that goes away; a name that matches no output changes nothing. The proxies
// are destroyed before the erase because their listeners point into the Output.
void WaylandConnection::onGlobalRemove(void* data, wl_registry*, uint32_t name) {
    auto* self = static_cast<WaylandConnection*>(data);
    auto& list = self->outputs_;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->global != name) continue;
        if ((*it)->xdgOutput) zxdg_output_v1_destroy((*it)->xdgOutput);
        wl_output_destroy((*it)->output);
        list.erase(it);
        return;
    }
}

void WaylandConnection::addOutput(uint32_t name, uint32_t version) {
    auto o = std::make_unique<Output>();
    o->global = name;
    o->output = bind<wl_output>(registry_, name, &wl_output_interface, version, 4);
    // The listener keeps the heap address, which stays the same when the unique_ptr moves into the
    // list.
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    // An output that comes later, once the manager is known, is described at once.
    if (xdgOutputs_) watchLogical(*o);
    outputs_.push_back(std::move(o));
}

void WaylandConnection::watchLogical(Output& o) {
    // An output may be reached both from addOutput and from the constructor's loop; the second
    // call must not create another xdg-output.
    if (o.xdgOutput) return;
    o.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputs_, o.output);
    zxdg_output_v1_add_listener(o.xdgOutput, &kXdgOutputListener, &o);
}

// Each pass dispatches what is queued, tests `done`, then sends requests and waits for the socket.
// `done` is tested before the deadline, so even a timeout of 0 succeeds if the queued events
// already suffice.
std::string dispatchUntil(wl_display* display, wl_event_queue* queue, const std::function<bool()>& done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string broke = "the connection to the Wayland compositor broke";
    const auto pending = [&] { return queue ? wl_display_dispatch_queue_pending(display, queue) : wl_display_dispatch_pending(display); };
    const auto prepare = [&] { return queue ? wl_display_prepare_read_queue(display, queue) : wl_display_prepare_read(display); };
    for (;;) {
        if (pending() < 0) return broke;
        if (done()) return {};
        // Preparing to read fails while the queue still holds events, so these are dispatched
        // until it is empty. From then on every path must read or cancel, or other threads reading
        // this display would wait forever.
        while (prepare() != 0)
            if (pending() < 0) return broke;
        // EAGAIN only means the socket's buffer is full; the rest stays queued for the next pass.
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return broke;
        }
        // Recomputed each pass, so unrelated events cannot extend the wait: with 1000 ms and 300
        // already spent, poll gets about 700.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            wl_display_cancel_read(display);
            return "the compositor did not answer within " + std::to_string(timeoutMs) + " ms";
        }
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left));
        // A poll that times out goes round once more, giving `done` a last look before the
        // deadline is reported.
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR) return "waiting for the compositor failed";
            continue;
        }
        // Reading only sorts events into their queues; the handlers for this queue run in
        // pending() on the next pass.
        if (wl_display_read_events(display) < 0) return broke;
    }
}

// Entry i describes outputs[i]; screenAt relies on the matching indices.
std::vector<OutputGeometry> geometriesOf(const std::vector<const Output*>& outputs) {
    std::vector<OutputGeometry> out;
    out.reserve(outputs.size());
    for (const Output* o : outputs) out.push_back(o->geometry);
    return out;
}

}  // namespace quorvane::platform::wayland
