// What a desktop's screenshot portal answers: the address of its picture file, and a picture of
// any size for the displays the program knows. An address is refused unless it names a local
// file; cutting any picture for any displays either fails with a reason or gives exactly the
// asked rectangle, every pixel opaque.
#include "fuzz_check.h"
#include "platform/xdg/portal_file.h"
#include "platform/xdg/portal_picture.h"

#include <QImage>
#include <QUrl>

#include <cstring>
#include <unistd.h>

using namespace quorvane;
using namespace quorvane::platform;

namespace {

int take(const std::uint8_t*& data, std::size_t& size, int below) {
    std::uint16_t v = 0;
    const std::size_t n = std::min(size, sizeof v);
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return int(v % below);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 'u') {
        // An address as the portal's answer gives it. Only names under a folder that cannot
        // exist reach the file system, so nothing is read or deleted for real.
        const QString uri = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
        const QUrl url(uri, QUrl::StrictMode);
        const bool local = url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty();
        if (!local || url.toLocalFile().startsWith(QLatin1String("/nonexistent-quorvane-fuzz/"))) {
            const Result<QByteArray> got = takePortalFile(uri, ::getuid());
            FUZZ_CHECK(!got.ok(), uri);
        }
        return 0;
    }
    const int pw = 1 + take(data, size, 300), ph = 1 + take(data, size, 300);
    QImage picture(pw, ph, QImage::Format_RGB32);
    picture.fill(qRgb(take(data, size, 256), 7, 9));
    std::vector<PortalDisplay> displays(1 + take(data, size, 3));
    for (PortalDisplay& d : displays) {
        const int x = take(data, size, 400) - 100, y = take(data, size, 400) - 100;
        d.logical = QRect(x, y, take(data, size, 300), take(data, size, 300));
        const int px = take(data, size, 600) - 100, py = take(data, size, 600) - 100;
        d.placed = {px, py, px + take(data, size, 400), py + take(data, size, 400)};
    }
    const int rx = take(data, size, 600) - 100, ry = take(data, size, 600) - 100;
    const ScreenRect rect{rx, ry, rx + take(data, size, 300), ry + take(data, size, 300)};
    const CaptureResult cut = cutPortalPicture(picture, displays, rect);
    if (cut.ok()) {
        FUZZ_CHECK(cut.image.width == rect.width() && cut.image.height == rect.height(), QStringLiteral("size"));
        for (std::size_t i = 3; i < cut.image.pixels.size(); i += 4)
            FUZZ_CHECK(cut.image.pixels[i] == 255, QStringLiteral("a pixel that is not opaque"));
    } else {
        FUZZ_CHECK(!cut.error.empty(), QStringLiteral("a failure without a reason"));
    }
    return 0;
}
