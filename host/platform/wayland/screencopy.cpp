/*
 * Asks the compositor to copy several outputs at once into shared memory and waits until every
 * copy has ended. copyOutputs makes one Copy per output, and the frame listener moves each from
 * Offering to Copying and then to Ready or Failed while dispatchUntil runs the events. The pixel
 * buffers live in the caller's ShmBuffers and are reused while the layout stays the same. The
 * returned frames only point into them, so they hold until the next copy of that output or the end
 * of the buffers.
 */
#include "platform/wayland/screencopy.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>


#include "wlr-screencopy-unstable-v1-client.h"

namespace quorvane::platform::wayland {
namespace {

/// One output's copy as it goes: offers of buffer layouts, then the copy, then ready or failed.
struct Copy {
    const WaylandConnection::Output* output = nullptr;
    WaylandConnection* connection = nullptr;
    ShmBuffers* buffers = nullptr;
    zwlr_screencopy_frame_v1* frame = nullptr;
    // Decides which event starts the copy: the first buffer offer below version 3, the end of the
    // offers from version 3 on.
    std::uint32_t version = 1;
    // The first shm layout offered in a byte order we read.
    bool offered = false;
    std::uint32_t format = 0;
    int width = 0, height = 0, stride = 0;
    bool yInverted = false;
    enum class State { Offering, Copying, Ready, Failed } state = State::Offering;
    std::string error;

    void fail(std::string why) {
        state = State::Failed;
        error = std::move(why);
    }
    void startCopy();
};

void Copy::startCopy() {
    if (!offered) return fail("the compositor offers no shared-memory pixel layout this program reads");
    std::unique_ptr<ShmBuffer>& kept = (*buffers)[output->global];
    if (!kept || !kept->fits(format, width, height, stride)) {
        // Frees the old mapping before the new one is made, so that both never take memory
        // together.
        kept.reset();
        kept = std::make_unique<ShmBuffer>(*connection, format, width, height, stride);
    }
    if (!kept->ok()) {
        // A failed buffer would still pass fits(), which compares only the layout; dropping it
        // lets the next capture try again.
        kept.reset();
        return fail("no shared memory for the frame");
    }
    zwlr_screencopy_frame_v1_copy(frame, kept->buffer());
    // Leaving Offering keeps a later offer event from sending a second copy request for the same
    // frame, which the protocol forbids.
    state = State::Copying;
}

void onBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
    auto* c = static_cast<Copy*>(data);
    ByteOrder order;
    // The first readable layout wins; unreadable ones are skipped, and startCopy fails the copy if
    // none was found.
    if (!c->offered && byteOrderOf(format, order)) {
        c->offered = true;
        c->format = format;
        c->width = static_cast<int>(width);
        c->height = static_cast<int>(height);
        c->stride = static_cast<int>(stride);
    }
    // Before version 3 the one shm offer is all there is.
    if (c->version < 3 && c->state == Copy::State::Offering) c->startCopy();
}
void onFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Copy*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void onReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<Copy*>(data)->state = Copy::State::Ready;
}
void onFailed(void* data, zwlr_screencopy_frame_v1*) {
    static_cast<Copy*>(data)->fail("the compositor could not copy the frame");
}
// These events need no action, but libwayland aborts when an event arrives for a null listener
// entry.
void onDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void onBufferDone(void* data, zwlr_screencopy_frame_v1*) {
    auto* c = static_cast<Copy*>(data);
    if (c->state == Copy::State::Offering) c->startCopy();
}
const zwlr_screencopy_frame_v1_listener kFrameListener{onBuffer, onFlags, onReady, onFailed,
                                                       onDamage, onDmabuf, onBufferDone};

// A failed copy counts as settled, so one bad output does not hold up the wait until the timeout.
bool settled(const std::vector<std::unique_ptr<Copy>>& copies) {
    for (const auto& c : copies)
        if (c->state != Copy::State::Ready && c->state != Copy::State::Failed) return false;
    return true;
}

}  // namespace

ShmBuffer::ShmBuffer(WaylandConnection& connection, std::uint32_t format, int width, int height, int stride)
    : format_(format), width_(width), height_(height), stride_(stride) {
    // Returning early leaves buffer_ null, which ok() reports. A row needs four bytes a pixel, so
    // 1920 pixels need a stride of at least 7680.
    if (!connection.shm() || width <= 0 || height <= 0 || stride < width * 4) return;
    size_ = std::size_t(stride) * height;
    const int fd = ::memfd_create("quorvane-frame", MFD_CLOEXEC);
    if (fd < 0) return;
    // A new memfd is empty; without this size, touching the mapping would raise SIGBUS.
    if (::ftruncate(fd, static_cast<off_t>(size_)) == 0) {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            data_ = static_cast<std::uint8_t*>(p);
            // libwayland duplicates the descriptor for sending, so ours can be closed below.
            wl_shm_pool* pool = wl_shm_create_pool(connection.shm(), fd, static_cast<int32_t>(size_));
            buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
            wl_shm_pool_destroy(pool);  // the buffer keeps the memory
        }
    }
    ::close(fd);
}

ShmBuffer::~ShmBuffer() {
    // Needs a live connection, so buffers must go before the connection they came from.
    if (buffer_) wl_buffer_destroy(buffer_);
    if (data_) ::munmap(data_, size_);
}

std::string copyOutputs(WaylandConnection& connection, const std::vector<const WaylandConnection::Output*>& outputs,
                        ShmBuffers& buffers, std::vector<ShmFrame>& frames, int timeoutMs) {
    frames.clear();
    if (!connection.screencopy()) return "the compositor offers no screen copy";
    std::vector<std::unique_ptr<Copy>> copies;
    for (const WaylandConnection::Output* o : outputs) {
        auto c = std::make_unique<Copy>();
        c->output = o;
        c->connection = &connection;
        c->buffers = &buffers;
        c->version = connection.screencopyVersion();
        // Without the pointer: the picture is what the desktop shows beneath it.
        c->frame = zwlr_screencopy_manager_v1_capture_output(connection.screencopy(), 0, o->output);
        // The listener keeps this raw pointer; the Copy sits on the heap, so its address survives
        // the move into the vector and the vector's growth.
        zwlr_screencopy_frame_v1_add_listener(c->frame, &kFrameListener, c.get());
        copies.push_back(std::move(c));
    }
    std::string error = dispatchUntil(connection.display(), nullptr, [&] { return settled(copies); }, timeoutMs);
    for (const auto& c : copies) {
        // Only the first error is kept, but the loop goes on so that each frame object is
        // destroyed.
        if (error.empty() && c->state == Copy::State::Failed)
            error = "output " + c->output->geometry.name + ": " + c->error;
        if (error.empty()) {
            // startCopy filled this entry before the copy could become Ready.
            const ShmBuffer& b = *buffers[c->output->global];
            ShmFrame f;
            f.data = b.data();
            f.width = b.width();
            f.height = b.height();
            f.stride = b.stride();
            // The result can be ignored: onBuffer accepted this format through the same function.
            byteOrderOf(b.format(), f.order);
            f.yInverted = c->yInverted;
            f.transform = c->output->geometry.transform;
            frames.push_back(f);
        }
        zwlr_screencopy_frame_v1_destroy(c->frame);
    }
    // All or nothing: frames gathered before a later output's failure are dropped too.
    if (!error.empty()) frames.clear();
    return error;
}

}  // namespace quorvane::platform::wayland
