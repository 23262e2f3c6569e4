#pragma once
// Turning an output's frame, as the compositor copied it into shared memory, into the RGBA
// pixels of the part of the combined picture it covers. Pure, tested without a compositor.
#include <cstdint>

#include "platform/screen_source.h"

namespace quorvane::platform::wayland {

/// The order of a pixel's four bytes in memory. wl_shm's ARGB8888 and XRGB8888 are
/// little-endian words, so blue comes first; ABGR8888 and XBGR8888 start with red.
enum class ByteOrder { Bgrx, Rgbx };

/// The wl_shm formats a frame is read from; false for any other.
bool byteOrderOf(std::uint32_t shmFormat, ByteOrder& order);

/// A frame as it lies in memory.
struct ShmFrame {
    const std::uint8_t* data = nullptr;
    int width = 0, height = 0;  // in the buffer's orientation (the output's mode)
    int stride = 0;             // bytes from one row to the next
    ByteOrder order = ByteOrder::Bgrx;
    bool yInverted = false;  // rows bottom to top
    int transform = 0;       // the output's wl_output.transform
};

/// Writes the part of `frame` that lies inside `target` into `image`, whose pixel (0, 0) is
/// target's top-left corner; `placed` is where the output stands in the combined picture, its
/// size the frame's size turned by the transform. Every alpha written is 255. False when the
/// frame does not match `placed` or `image` does not match `target`.
bool placeFrame(const ShmFrame& frame, const ScreenRect& placed, const ScreenRect& target, RgbaImage& image);

}  // namespace quorvane::platform::wayland
