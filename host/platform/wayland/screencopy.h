#pragma once
// Copying whole outputs through the wlroots screen-copy protocol into shared memory: the
// compositor writes its next frame of each output straight into a buffer of ours, with no
// encoding on the way.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/shm_pixels.h"
#include "platform/wayland/wayland_connection.h"

struct wl_buffer;

namespace quorvane::platform::wayland {

/// A buffer in shared memory the compositor copies a frame into. Kept between captures of the
/// same output: a fresh one costs a page fault per 4 KB page on both sides the first time.
class ShmBuffer {
public:
    ShmBuffer(WaylandConnection& connection, std::uint32_t format, int width, int height, int stride);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    bool ok() const { return buffer_ != nullptr; }
    bool fits(std::uint32_t format, int width, int height, int stride) const {
        return format == format_ && width == width_ && height == height_ && stride == stride_;
    }
    wl_buffer* buffer() const { return buffer_; }
    const std::uint8_t* data() const { return data_; }
    std::uint32_t format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return stride_; }

private:
    std::uint32_t format_;
    int width_, height_, stride_;
    std::size_t size_ = 0;
    std::uint8_t* data_ = nullptr;
    wl_buffer* buffer_ = nullptr;
};

/// The buffers of one connection, by the output's registry name.
using ShmBuffers = std::map<std::uint32_t, std::unique_ptr<ShmBuffer>>;

/// The next frame of each of `outputs`, all asked for at once; `frames` in the same order,
/// pointing into `buffers`. Empty on success, else the text of what failed. Waits at most
/// `timeoutMs` for the compositor.
std::string copyOutputs(WaylandConnection& connection, const std::vector<const WaylandConnection::Output*>& outputs,
                        ShmBuffers& buffers, std::vector<ShmFrame>& frames, int timeoutMs = 5000);

}  // namespace quorvane::platform::wayland
