/*
 * Two stateless helpers that answer unusable input with a zero value instead of an error.
 */
#include "platform/x11/grab_geometry.h"

#include <algorithm>

namespace quorvane::platform::x11 {

std::size_t zRowStride(int width, int bitsPerPixel, int scanlinePad) {
    if (width <= 0 || bitsPerPixel <= 0 || scanlinePad <= 0 || scanlinePad % 8 != 0) return 0;
    const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
    const std::size_t pad = static_cast<std::size_t>(scanlinePad);
    // Rounds up to whole pads, then converts to bytes: 3 pixels of 16 bits make 48 bits, which
    // take two 32-bit pads, so 8 bytes.
    return (bits + pad - 1) / pad * (pad / 8);
}

ScreenRect intersect(const ScreenRect& rect, const ScreenRect& bounds) {
    const ScreenRect out{std::max(rect.left, bounds.left), std::max(rect.top, bounds.top),
                         std::min(rect.right, bounds.right), std::min(rect.bottom, bounds.bottom)};
    return out.empty() ? ScreenRect{} : out;
}

}  // namespace quorvane::platform::x11
