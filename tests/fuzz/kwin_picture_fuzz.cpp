// What KWin's screenshot interface answers: a description of the picture (size, row length,
// pixel format) and the bytes read from its pipe, any of them wrong. A picture is made only
// when the bytes hold every row the description promises, and then it is exactly that size.
#include "fuzz_check.h"
#include "platform/wayland/kwin_screenshot.h"

#include <cstring>

using namespace quorvane;
using namespace quorvane::platform;

namespace {

std::int32_t take(const std::uint8_t*& data, std::size_t& size) {
    std::int32_t v = 0;
    const std::size_t n = std::min(size, sizeof v);
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t flags = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    // Small sides mostly, so that many inputs carry enough bytes to be a picture.
    const std::int32_t width = (flags & 1) ? take(data, size) : take(data, size) % 64;
    const std::int32_t height = (flags & 2) ? take(data, size) : take(data, size) % 64;
    const uint stride = uint((flags & 4) ? std::int64_t(take(data, size)) : std::int64_t(width) * 4 + take(data, size) % 16);
    const std::int32_t format = take(data, size) % 32;
    QVariantMap results{{QStringLiteral("type"), (flags & 8) ? QStringLiteral("png") : QStringLiteral("raw")},
                        {QStringLiteral("width"), uint(width)}, {QStringLiteral("height"), uint(height)},
                        {QStringLiteral("stride"), stride}, {QStringLiteral("format"), uint(format)}};
    if (flags & 16) results.remove(QStringLiteral("stride"));
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const Result<QImage> got = wayland::kwinPicture(bytes, results);
    if (got.ok()) {
        FUZZ_CHECK(got->width() == width && got->height() == height,
                   QStringLiteral("%1×%2 made of %3×%4").arg(got->width()).arg(got->height()).arg(width).arg(height));
        FUZZ_CHECK(qint64(bytes.size()) >= qint64(stride) * height && qint64(stride) >= qint64(width) * 4,
                   QStringLiteral("rows beyond the bytes"));
    }
    return 0;
}
