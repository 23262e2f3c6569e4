/*
 * Cuts a rectangle out of one picture of the whole desktop. cutPortalPicture takes the bounding
 * box of the displays' logical rectangles, has portalPart map each display that the rectangle
 * touches into the picture, scales that part to the display's own size and passes it to placeFrame
 * for the result image. One display that cannot be mapped or placed fails the whole capture.
 */
#include "platform/xdg/portal_picture.h"

#include <algorithm>
#include <cmath>

#include "platform/wayland/shm_pixels.h"

namespace quorvane::platform {
namespace {

bool intersects(const ScreenRect& a, const ScreenRect& b) {
    // Right and bottom are exclusive, so rectangles that only share an edge do not intersect: one
    // ending at 1920 and one starting there give 1920 < 1920, false.
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

}  // namespace

QRect portalPart(const QRect& logical, const QRect& bounds, const QSize& picture) {
    if (bounds.isEmpty() || picture.isEmpty() || !bounds.contains(logical)) return {};
    const double fx = double(picture.width()) / bounds.width(), fy = double(picture.height()) / bounds.height();
    // One scale for the whole picture, up to the rounding of its sides.
    if (std::abs(fx - fy) * std::max(bounds.width(), bounds.height()) > 1.5) return {};
    // Edges are rounded, not widths, so neighbouring displays meet without gap or overlap. With a
    // box of 3840x1080 at the origin and a picture of 5760x1620 the scale is 1.5, and a display at
    // x 1920, 1920 wide, spans 2880 to 5760.
    const auto x = [&](int v) { return int(std::lround((v - bounds.x()) * fx)); };
    const auto y = [&](int v) { return int(std::lround((v - bounds.y()) * fy)); };
    const int left = x(logical.x()), top = y(logical.y());
    const int right = std::min(picture.width(), x(logical.x() + logical.width()));
    const int bottom = std::min(picture.height(), y(logical.y() + logical.height()));
    return QRect(left, top, right - left, bottom - top);
}

CaptureResult cutPortalPicture(const QImage& picture, const std::vector<PortalDisplay>& displays, const ScreenRect& rect) {
    if (rect.empty()) return {{}, "empty rectangle"};
    QRect bounds;
    // Displays outside `rect` count too: the picture spans them all, and leaving one out would
    // change the scale and origin for the rest.
    for (const PortalDisplay& d : displays) bounds = bounds.united(d.logical);
    CaptureResult result;
    result.image.width = rect.width();
    result.image.height = rect.height();
    result.image.pixels.assign(std::size_t(rect.width()) * rect.height() * 4, 0);
    // Every fourth byte is alpha; setting it makes the zeroed image opaque black wherever no
    // display is drawn.
    for (std::size_t i = 3; i < result.image.pixels.size(); i += 4) result.image.pixels[i] = 255;
    bool any = false;
    for (const PortalDisplay& d : displays) {
        if (d.placed.empty() || !intersects(d.placed, rect)) continue;
        const QRect part = portalPart(d.logical, bounds, picture.size());
        if (part.isEmpty())
            return {{}, "the desktop's picture (" + std::to_string(picture.width()) + "x" +
                            std::to_string(picture.height()) + ") does not show the displays"};
        QImage piece = picture.copy(part);
        const QSize own(d.placed.width(), d.placed.height());
        if (piece.size() != own) piece = piece.scaled(own, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        piece = piece.convertToFormat(QImage::Format_RGBX8888);
        wayland::ShmFrame frame;
        // The frame only points into `piece`, which therefore has to stay alive and unchanged
        // until placeFrame returns.
        frame.data = piece.constBits();
        frame.width = piece.width();
        frame.height = piece.height();
        frame.stride = int(piece.bytesPerLine());
        frame.order = wayland::ByteOrder::Rgbx;
        if (!wayland::placeFrame(frame, d.placed, rect, result.image)) return {{}, "a display's part did not fit"};
        any = true;
    }
    if (!any) return {{}, "the rectangle lies on no display"};
    return result;
}

}  // namespace quorvane::platform
