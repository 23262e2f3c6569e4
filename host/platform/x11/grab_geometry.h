#pragma once
// The arithmetic of a root-window grab, apart from the server so it is tested with tables:
// how far apart the server puts the rows of an image, and which part of a requested rectangle
// the root window can give.
#include <cstddef>

#include "platform/screen_source.h"

namespace quorvane::platform::x11 {

/// Bytes from one row to the next in a Z-format image `width` pixels wide: the server pads
/// every row to a whole number of `scanlinePad` bits (32 on every server seen, so a 16-bit row
/// of odd width carries two bytes of padding). 0 for a width or format that makes no sense.
std::size_t zRowStride(int width, int bitsPerPixel, int scanlinePad);

/// The part of `rect` that lies inside `bounds`; empty (all zero) when they do not meet.
ScreenRect intersect(const ScreenRect& rect, const ScreenRect& bounds);

}  // namespace quorvane::platform::x11
