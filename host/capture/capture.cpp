// Display list and screen captures: the host's only reader of screen pixels.
#include "capture/capture.h"

#include "image/base64.h"
#include "image/png_encoder.h"

namespace quorvane {
namespace {

using platform::ScreenRect;

// An empty operand is skipped rather than merged, so a union can start from an empty rectangle
// without its edges counting. Edges (0,0,1920,1080) and (1920,0,4480,1440) give (0,0,4480,1440).
ScreenRect unite(const ScreenRect& a, const ScreenRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Disjoint inputs produce crossed edges, such as left 1920 with right 1000; a result that counts
// as empty is replaced by a default rectangle.
ScreenRect intersect(const ScreenRect& a, const ScreenRect& b) {
    const ScreenRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    return r.empty() ? ScreenRect{} : r;
}

Result<QString> encodeCapture(platform::ScreenSource& screen, const ScreenRect& rect) {
    Result<std::vector<std::uint8_t>> png = capturePng(screen, rect);
    if (!png.ok()) return png.error();
    // Base64 text is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(image::base64Encode(png.value()));
}

}  // namespace

Result<std::vector<std::uint8_t>> capturePng(platform::ScreenSource& screen, const ScreenRect& rect) {
    platform::CaptureResult shot = screen.captureRect(rect);
    if (!shot.ok()) return Error::wrap(QStringLiteral("capture failed"), QString::fromStdString(shot.error));
    image::PngResult png = image::encodePng(shot.image);
    if (!png.ok()) return Error::wrap(QStringLiteral("encode png"), QString::fromStdString(png.error));
    // A member of a local is not moved implicitly on return; without std::move the whole PNG would
    // be copied.
    return std::move(png.bytes);  // the pixels go back as `shot` ends, before any text is built
}

ScreenRect boundingRect(const std::vector<ScreenRect>& displays) {
    ScreenRect all;
    // Displays of unequal height or with gaps between them leave areas in the result that no
    // display covers.
    for (const ScreenRect& display : displays) all = unite(all, display);
    return all;
}

// A monitor's index is its position in this call's list. CaptureMonitor looks it up in a newly
// fetched list, so it names the same display only while the order stays the same.
Result<std::vector<Monitor>> Capture::ListMonitors() {
    const std::vector<ScreenRect> displays = screen_.displays();
    if (displays.empty()) return Error(QStringLiteral("no displays found"));
    std::vector<Monitor> monitors;
    monitors.reserve(displays.size());
    for (std::size_t i = 0; i < displays.size(); ++i)
        monitors.push_back(Monitor::fromBounds(static_cast<int>(i), displays[i]));
    return monitors;
}

Result<QString> Capture::CaptureMonitor(qint64 index) {
    const std::vector<ScreenRect> displays = screen_.displays();
    const qint64 n = static_cast<qint64>(displays.size());
    if (n <= 0) return Error(QStringLiteral("no displays found"));
    // Checked as signed values before the cast to size_t, which would turn -1 into a huge index.
    // With two displays, 2 is refused as "(0..1)".
    if (index < 0 || index >= n)
        return Error(QStringLiteral("invalid monitor index %1 (0..%2)").arg(index).arg(n - 1));
    return encodeCapture(screen_, displays[static_cast<std::size_t>(index)]);
}

Result<QString> Capture::CaptureActiveWindow() {
    Result<ScreenRect> bounds = activeWindowBounds();
    if (!bounds.ok()) return bounds.error();
    return encodeCapture(screen_, bounds.value());
}

ScreenRect Capture::virtualScreenBounds() { return boundingRect(screen_.displays()); }

Result<ScreenRect> Capture::activeWindowBounds() {
    using Status = platform::ActiveWindowFrame::Status;
    // The status is examined first; the frame is used only once both failures are ruled out.
    const platform::ActiveWindowFrame active = windows_.activeWindowFrame();
    if (active.status == Status::NoWindow) return Error(QStringLiteral("активное окно не найдено"));
    if (active.status == Status::NoBounds) return Error(QStringLiteral("не удалось получить границы окна"));
    ScreenRect frame = active.frame;
    // Edges are put in order before clipping, since a reversed frame would intersect to nothing
    // and be reported as off screen.
    if (frame.left > frame.right) std::swap(frame.left, frame.right);
    if (frame.top > frame.bottom) std::swap(frame.top, frame.bottom);
    // On a single display at (0,0,1920,1080), a frame of (-8,-8,1928,1048) becomes
    // (0,0,1920,1048).
    const ScreenRect visible = intersect(frame, virtualScreenBounds());
    // Both sides need at least 4 pixels: a full-height window with 3 columns left in view is
    // refused.
    if (visible.width() < 4 || visible.height() < 4)
        return Error(QStringLiteral("окно вне видимой области экрана"));
    return visible;
}

}  // namespace quorvane
