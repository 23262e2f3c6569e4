#pragma once
// Reading a rectangle of the root window into RGBA.
#include <xcb/xcb.h>

#include "platform/screen_source.h"

namespace quorvane::platform::x11 {

/// Grabs `rect` (root coordinates) through MIT-SHM when the server offers it and plain
/// GetImage otherwise, in strips small enough for one request each. Every resource it makes
/// (shared memory, server-side segment) is released before it returns.
CaptureResult grabRootRect(xcb_connection_t* conn, xcb_screen_t* screen, const ScreenRect& rect);

/// How the server lays out one pixel of the root window's depth.
struct PixelFormat {
    int bitsPerPixel = 32;
    bool lsbFirst = true;  // image byte order
    std::uint32_t redMask = 0xff0000, greenMask = 0xff00, blueMask = 0xff;
};

/// Converts `rows` rows of server pixels (`stride` bytes apart) to RGBA at `out`, alpha 255.
void convertToRgba(const std::uint8_t* src, int stride, int width, int rows,
                   const PixelFormat& format, std::uint8_t* out);

}  // namespace quorvane::platform::x11
