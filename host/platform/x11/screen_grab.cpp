#include "platform/x11/screen_grab.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <new>

#include "platform/x11/grab_geometry.h"
#include "platform/x11/xcb_connection.h"

namespace quorvane::platform::x11 {
namespace {

constexpr std::uint32_t kAllPlanes = ~0u;

bool describeFormat(xcb_connection_t* conn, xcb_screen_t* screen, PixelFormat& format,
                    std::string& error) {
    const xcb_setup_t* setup = xcb_get_setup(conn);
    format.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    bool found = false;
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            format.bitsPerPixel = it.data->bits_per_pixel;
            format.scanlinePad = it.data->scanline_pad;
            found = true;
        }
    }
    xcb_visualtype_t* visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
        }
    }
    if (!found || !visual) {
        error = "root window pixel format not found";
        return false;
    }
    if (visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR && visual->_class != XCB_VISUAL_CLASS_DIRECT_COLOR) {
        error = "root window is not a true-colour visual";
        return false;
    }
    if (format.bitsPerPixel != 16 && format.bitsPerPixel != 24 && format.bitsPerPixel != 32) {
        error = "unsupported root window depth of " + std::to_string(format.bitsPerPixel) + " bits per pixel";
        return false;
    }
    if (zRowStride(1, format.bitsPerPixel, format.scanlinePad) == 0) {
        error = "unsupported scanline pad of " + std::to_string(format.scanlinePad) + " bits";
        return false;
    }
    format.redMask = visual->red_mask;
    format.greenMask = visual->green_mask;
    format.blueMask = visual->blue_mask;
    return true;
}

/// Scales a masked channel value to 0..255.
inline std::uint8_t channel(std::uint32_t pixel, std::uint32_t mask, int shift, int bits) {
    std::uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
    return static_cast<std::uint8_t>((v * 255 + ((1u << bits) - 1) / 2) / ((1u << bits) - 1));
}

void fillOpaqueBlack(std::uint8_t* pixels, std::size_t bytes) {
    for (std::size_t i = 0; i + 3 < bytes; i += 4) {
        pixels[i] = pixels[i + 1] = pixels[i + 2] = 0;
        pixels[i + 3] = 255;
    }
}

bool shmAvailable(xcb_connection_t* conn) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(conn, &xcb_shm_id);
    if (!ext || !ext->present) return false;
    XcbPtr<xcb_shm_query_version_reply_t> version(
        xcb_shm_query_version_reply(conn, xcb_shm_query_version(conn), nullptr));
    return version != nullptr;
}

/// One SHM GetImage of the whole rectangle into `segment`, made or enlarged as needed, converted
/// to `out` whose rows are `outStride` bytes apart. Returns false (without an error text) when
/// shared memory cannot be used here, e.g. a server on another machine, so the caller falls back.
bool grabShm(xcb_connection_t* conn, xcb_screen_t* screen, const ScreenRect& rect,
             const PixelFormat& format, std::unique_ptr<ShmSegment>& segment, std::uint8_t* out,
             std::size_t outStride) {
    // The server writes rows padded as in any Z-format image, whatever the segment's size: a
    // kept segment larger than this grab needs is read with this grab's padded stride.
    const std::size_t stride = zRowStride(rect.width(), format.bitsPerPixel, format.scanlinePad);
    const std::size_t size = stride * rect.height();
    if (!segment || segment->size() < size) {
        segment.reset();  // the old one goes first, so two big blocks are never held at once
        segment = std::make_unique<ShmSegment>(conn, size);
    }
    if (!segment->ok()) {
        segment.reset();
        return false;
    }
    xcb_generic_error_t* rawErr = nullptr;
    XcbPtr<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(
        conn,
        xcb_shm_get_image(conn, screen->root, static_cast<std::int16_t>(rect.left),
                          static_cast<std::int16_t>(rect.top), static_cast<std::uint16_t>(rect.width()),
                          static_cast<std::uint16_t>(rect.height()), kAllPlanes,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment->seg(), 0),
        &rawErr));
    XcbPtr<xcb_generic_error_t> err(rawErr);
    if (!reply || err) {
        segment.reset();
        return false;
    }
    convertToRgba(segment->data(), static_cast<int>(stride), rect.width(), rect.height(), format, out,
                  outStride);
    return true;
}

/// Plain GetImage in strips of about 1 MB, a few requests in flight at a time so the server
/// prepares the next strip while this side converts the last. Strips that size also keep the
/// replies in memory the allocator reuses rather than in fresh pages for every one.
bool grabPlain(xcb_connection_t* conn, xcb_screen_t* screen, const ScreenRect& rect,
               const PixelFormat& format, std::uint8_t* out, std::size_t outStride, std::string& error) {
    const std::size_t rowBytes = zRowStride(rect.width(), format.bitsPerPixel, format.scanlinePad);
    constexpr std::size_t kStripBytes = std::size_t(1) << 20;
    constexpr std::size_t kInFlight = 4;
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, kStripBytes / rowBytes));
    const int strips = (rect.height() + rowsPerStrip - 1) / rowsPerStrip;

    std::deque<xcb_get_image_cookie_t> pending;
    int requested = 0;
    auto request = [&] {
        const int y = requested * rowsPerStrip;
        const int rows = std::min(rowsPerStrip, rect.height() - y);
        pending.push_back(xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root,
                                        static_cast<std::int16_t>(rect.left), static_cast<std::int16_t>(rect.top + y),
                                        static_cast<std::uint16_t>(rect.width()), static_cast<std::uint16_t>(rows),
                                        kAllPlanes));
        ++requested;
    };
    bool ok = true;
    for (int strip = 0; strip < strips; ++strip) {
        while (requested < strips && pending.size() < kInFlight) request();
        xcb_generic_error_t* rawErr = nullptr;
        XcbPtr<xcb_get_image_reply_t> reply(xcb_get_image_reply(conn, pending.front(), &rawErr));
        pending.pop_front();
        XcbPtr<xcb_generic_error_t> err(rawErr);
        const int y = strip * rowsPerStrip;
        const int rows = std::min(rowsPerStrip, rect.height() - y);
        if (!reply || err) {
            error = "GetImage failed" + (err ? " (X error " + std::to_string(err->error_code) + ")" : std::string());
            ok = false;
            break;
        }
        if (static_cast<std::size_t>(xcb_get_image_data_length(reply.get())) < rowBytes * rows) {
            error = "GetImage returned too little data";
            ok = false;
            break;
        }
        convertToRgba(xcb_get_image_data(reply.get()), static_cast<int>(rowBytes), rect.width(), rows, format,
                      out + static_cast<std::size_t>(y) * outStride, outStride);
    }
    // Replies still owed after a failure are collected so the connection stays usable.
    for (const xcb_get_image_cookie_t& cookie : pending) xcb_discard_reply(conn, cookie.sequence);
    return ok;
}

}  // namespace

ShmSegment::ShmSegment(xcb_connection_t* conn, std::size_t size) : conn_(conn), size_(size) {
    // A fresh segment costs a page fault for every 4 KB page the first time the server writes
    // it (and again when this process reads it); callers therefore keep one for later captures.
    shmid_ = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (shmid_ < 0) return;
    void* addr = shmat(shmid_, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(shmid_, IPC_RMID, nullptr);
        shmid_ = -1;
        return;
    }
    addr_ = static_cast<std::uint8_t*>(addr);
    // Our side's pages in one call rather than a fault each on first read (halves that cost;
    // a kernel without this simply refuses).
    madvise(addr_, size, MADV_POPULATE_WRITE);
    seg_ = xcb_generate_id(conn_);
    XcbPtr<xcb_generic_error_t> err(xcb_request_check(conn_, xcb_shm_attach_checked(conn_, seg_, shmid_, 0)));
    attached_ = !err;
    // Marked for removal as soon as the server holds it, so no segment outlives the process
    // even if it dies mid-capture; it stays usable while attached.
    shmctl(shmid_, IPC_RMID, nullptr);
    shmid_ = -1;
}

ShmSegment::~ShmSegment() {
    if (attached_) {
        xcb_shm_detach(conn_, seg_);
        xcb_flush(conn_);
    }
    if (addr_) shmdt(addr_);
}

void convertToRgba(const std::uint8_t* src, int stride, int width, int rows, const PixelFormat& format,
                   std::uint8_t* out, std::size_t outStride) {
    if (outStride == 0) outStride = static_cast<std::size_t>(width) * 4;
    const bool bgrx = format.bitsPerPixel == 32 && format.lsbFirst && format.redMask == 0xff0000 &&
                      format.greenMask == 0xff00 && format.blueMask == 0xff;
    if (bgrx) {
        // The common case: bytes B, G, R, X in memory. Whole-word arithmetic on each pixel
        // lets the compiler vectorise the loop.
        for (int y = 0; y < rows; ++y) {
            const std::uint8_t* s = src + static_cast<std::size_t>(y) * stride;
            std::uint8_t* d = out + static_cast<std::size_t>(y) * outStride;
            for (int x = 0; x < width; ++x) {
                std::uint32_t p;
                std::memcpy(&p, s + 4 * x, 4);
                if constexpr (std::endian::native == std::endian::little) {
                    p = 0xff000000u | ((p & 0xffu) << 16) | (p & 0xff00u) | ((p >> 16) & 0xffu);
                    std::memcpy(d + 4 * x, &p, 4);
                } else {
                    d[4 * x + 0] = s[4 * x + 2];
                    d[4 * x + 1] = s[4 * x + 1];
                    d[4 * x + 2] = s[4 * x + 0];
                    d[4 * x + 3] = 255;
                }
            }
        }
        return;
    }
    const int bytes = format.bitsPerPixel / 8;
    const int rs = std::countr_zero(format.redMask), gs = std::countr_zero(format.greenMask),
              bs = std::countr_zero(format.blueMask);
    const int rb = std::popcount(format.redMask), gb = std::popcount(format.greenMask),
              bb = std::popcount(format.blueMask);
    for (int y = 0; y < rows; ++y) {
        const std::uint8_t* s = src + static_cast<std::size_t>(y) * stride;
        std::uint8_t* d = out + static_cast<std::size_t>(y) * outStride;
        for (int x = 0; x < width; ++x, s += bytes, d += 4) {
            std::uint32_t p = 0;
            for (int i = 0; i < bytes; ++i) {
                const int shift = format.lsbFirst ? 8 * i : 8 * (bytes - 1 - i);
                p |= std::uint32_t(s[i]) << shift;
            }
            d[0] = channel(p, format.redMask, rs, rb);
            d[1] = channel(p, format.greenMask, gs, gb);
            d[2] = channel(p, format.blueMask, bs, bb);
            d[3] = 255;
        }
    }
}

CaptureResult grabRootRect(xcb_connection_t* conn, xcb_screen_t* screen, const ScreenRect& rect,
                           std::unique_ptr<ShmSegment>& segment, bool useShm) {
    CaptureResult result;
    if (rect.empty() || rect.width() > 32767 || rect.height() > 32767 || rect.left < -32768 ||
        rect.top < -32768 || rect.left > 32767 || rect.top > 32767) {
        result.error = "invalid capture rectangle";
        return result;
    }
    PixelFormat format;
    if (!describeFormat(conn, screen, format, result.error)) return result;
    try {
        result.image.pixels.resize(static_cast<std::size_t>(rect.width()) * rect.height() * 4);
    } catch (const std::bad_alloc&) {
        result.error = "allocate picture buffer failed";
        return result;
    }
    result.image.width = rect.width();
    result.image.height = rect.height();
    // The server answers only for pixels on the root window (a monitor may reach past it, or
    // start left of or above it); what lies outside stays black.
    const ScreenRect root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    const ScreenRect part = intersect(rect, root);
    const std::size_t outStride = static_cast<std::size_t>(rect.width()) * 4;
    if (part != rect) fillOpaqueBlack(result.image.pixels.data(), result.image.pixels.size());
    if (part.empty()) return result;
    std::uint8_t* out = result.image.pixels.data() + static_cast<std::size_t>(part.top - rect.top) * outStride +
                        static_cast<std::size_t>(part.left - rect.left) * 4;
    if (useShm && (segment || shmAvailable(conn)) && grabShm(conn, screen, part, format, segment, out, outStride))
        return result;
    if (!grabPlain(conn, screen, part, format, out, outStride, result.error)) result.image = {};
    return result;
}

}  // namespace quorvane::platform::x11
