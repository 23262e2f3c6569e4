#include "platform/wayland/shm_pixels.h"

#include <wayland-client-protocol.h>

#include <algorithm>
#include <cstring>

namespace quorvane::platform::wayland {
namespace {

ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    const ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    return r.empty() ? ScreenRect{} : r;
}

/// The buffer pixel shown at (u, v) of the output as it is seen. The transform says how the
/// compositor turned the picture into the buffer: a mirror image left to right when bit 2 is
/// set, and a quarter turn per step of its low two bits. Undone here in that order (checked
/// against the compositor's own screenshots for all eight).
void bufferPoint(const ShmFrame& f, int u, int v, int& x, int& y) {
    const int turns = f.transform & 3;
    // Sizes of the picture after each undone turn, starting from the seen one.
    int w = (turns & 1) ? f.height : f.width;
    int h = (turns & 1) ? f.width : f.height;
    if (f.transform & 4) u = w - 1 - u;
    for (int i = 0; i < turns; ++i) {
        // One quarter turn back: the seen row becomes the column, counted from the right.
        const int nu = v, nv = w - 1 - u;
        u = nu;
        v = nv;
        std::swap(w, h);
    }
    x = u;
    y = f.yInverted ? f.height - 1 - v : v;
}

inline void putPixel(const std::uint8_t* p, ByteOrder order, std::uint8_t* out) {
    if (order == ByteOrder::Bgrx) {
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
    } else {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
    }
    out[3] = 255;
}

/// A row in the buffer's own orientation: the common case, kept a plain loop the compiler
/// vectorises.
void convertRow(const std::uint8_t* src, ByteOrder order, int count, std::uint8_t* out) {
    if (order == ByteOrder::Bgrx) {
        for (int i = 0; i < count; ++i) {
            out[4 * i + 0] = src[4 * i + 2];
            out[4 * i + 1] = src[4 * i + 1];
            out[4 * i + 2] = src[4 * i + 0];
            out[4 * i + 3] = 255;
        }
    } else {
        for (int i = 0; i < count; ++i) {
            out[4 * i + 0] = src[4 * i + 0];
            out[4 * i + 1] = src[4 * i + 1];
            out[4 * i + 2] = src[4 * i + 2];
            out[4 * i + 3] = 255;
        }
    }
}

}  // namespace

bool byteOrderOf(std::uint32_t shmFormat, ByteOrder& order) {
    switch (shmFormat) {
    case WL_SHM_FORMAT_ARGB8888:
    case WL_SHM_FORMAT_XRGB8888: order = ByteOrder::Bgrx; return true;
    case WL_SHM_FORMAT_ABGR8888:
    case WL_SHM_FORMAT_XBGR8888: order = ByteOrder::Rgbx; return true;
    default: return false;
    }
}

bool placeFrame(const ShmFrame& f, const ScreenRect& placed, const ScreenRect& target, RgbaImage& image) {
    const bool turned = (f.transform & 1) != 0;
    const int seenWidth = turned ? f.height : f.width, seenHeight = turned ? f.width : f.height;
    constexpr int kLargestSide = 1 << 16;
    if (!f.data || f.width <= 0 || f.height <= 0 || f.width > kLargestSide || f.height > kLargestSide ||
        f.transform < 0 || f.transform > 7 || f.stride < f.width * 4 || placed.width() != seenWidth ||
        placed.height() != seenHeight)
        return false;
    if (image.width != target.width() || image.height != target.height() ||
        image.pixels.size() != std::size_t(image.width) * image.height * 4)
        return false;
    const ScreenRect part = intersect(placed, target);
    if (part.empty()) return true;
    const int width = part.width();
    for (int row = part.top; row < part.bottom; ++row) {
        std::uint8_t* out = image.pixels.data() + (std::size_t(row - target.top) * image.width + (part.left - target.left)) * 4;
        const int v = row - placed.top, u0 = part.left - placed.left;
        if (f.transform == 0) {
            const int y = f.yInverted ? f.height - 1 - v : v;
            convertRow(f.data + std::size_t(y) * f.stride + std::size_t(u0) * 4, f.order, width, out);
            continue;
        }
        for (int i = 0; i < width; ++i) {
            int x = 0, y = 0;
            bufferPoint(f, u0 + i, v, x, y);
            putPixel(f.data + std::size_t(y) * f.stride + std::size_t(x) * 4, f.order, out + 4 * i);
        }
    }
    return true;
}

}  // namespace quorvane::platform::wayland
