#pragma once
// Reading a rectangle of the root window into RGBA.
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/screen_source.h"

namespace quorvane::platform::x11 {

/// A block of shared memory attached to the server through one connection. Removed from the
/// system as soon as both sides hold it, so nothing outlives the process; detached and unmapped
/// in the destructor, which must run before the connection closes.
class ShmSegment {
public:
    ShmSegment(xcb_connection_t* conn, std::size_t size);
    ~ShmSegment();
    ShmSegment(const ShmSegment&) = delete;
    ShmSegment& operator=(const ShmSegment&) = delete;

    bool ok() const { return attached_; }
    std::size_t size() const { return size_; }
    xcb_shm_seg_t seg() const { return seg_; }
    const std::uint8_t* data() const { return addr_; }

private:
    xcb_connection_t* conn_;
    std::size_t size_;
    int shmid_ = -1;
    std::uint8_t* addr_ = nullptr;
    xcb_shm_seg_t seg_ = 0;
    bool attached_ = false;
};

/// Grabs `rect` (root coordinates) through MIT-SHM when the server offers it and plain
/// GetImage otherwise, in strips small enough for one request each. `segment` is the
/// connection's shared memory from earlier grabs: used when big enough, otherwise replaced by
/// a new one, which stays there for the next grab (nullptr when shared memory is unusable).
/// `useShm` false takes the plain way whatever the server offers. Only the part of `rect` on
/// the root window is asked of the server (it refuses anything else); the rest reads black.
CaptureResult grabRootRect(xcb_connection_t* conn, xcb_screen_t* screen, const ScreenRect& rect,
                           std::unique_ptr<ShmSegment>& segment, bool useShm = true);

/// How the server lays out one pixel of the root window's depth.
struct PixelFormat {
    int bitsPerPixel = 32;
    bool lsbFirst = true;  // image byte order
    std::uint32_t redMask = 0xff0000, greenMask = 0xff00, blueMask = 0xff;
    int scanlinePad = 32;  // every row of an image is padded to a multiple of this many bits
};

/// Converts `rows` rows of server pixels (`stride` bytes apart) to RGBA at `out`, alpha 255;
/// the RGBA rows are `outStride` bytes apart (0: packed, `width` * 4).
void convertToRgba(const std::uint8_t* src, int stride, int width, int rows,
                   const PixelFormat& format, std::uint8_t* out, std::size_t outStride = 0);

}  // namespace quorvane::platform::x11
