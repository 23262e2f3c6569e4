/*
 * Turns a shot's PNG bytes into a smaller PNG in memory, giving empty bytes at the first step that
 * fails. The declared size is checked before Qt decodes anything; the decoded picture is then
 * shrunk and encoded again. The functions share no changing state, so several threads can make
 * thumbnails at once, as the history listing does.
 */
#include "history/thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvane::history {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndian32(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

}  // namespace

std::optional<PngSize> readPngHeader(std::span<const std::uint8_t> bytes) {
    // signature (8), IHDR length (4) = 13, "IHDR" (4), width (4), height (4)
    if (bytes.size() < 24) return std::nullopt;
    if (std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0) return std::nullopt;
    if (bigEndian32(bytes.data() + 8) != 13 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    return PngSize{bigEndian32(bytes.data() + 16), bigEndian32(bytes.data() + 20)};
}

bool fitsDecodeLimit(PngSize size) {
    const std::int64_t w = size.width;
    const std::int64_t h = size.height;
    if (w == 0 || h == 0 || w > kMaxDecodeSide || h > kMaxDecodeSide) return false;
    // The side limit alone is not enough: 16384 × 16384 needs 1 GiB and is refused, while 16384 ×
    // 8192 needs exactly 512 MiB and passes.
    return w * h * 4 <= kMaxDecodeBytes;
}

QImage scaleNearest(const QImage& source, int width) {
    const qint64 w = source.width();
    const qint64 h = source.height();
    if (width >= w || w == 0 || h == 0) return source;
    // 1920 × 1080 at width 360 gives 202 (202.5 rounded down); 4000 × 5 would give 0 and is raised
    // to 1.
    const qint64 height = std::max<qint64>(1, h * width / w);

    // Pixels are copied as 32-bit words, so other layouts (palette, grey, 16-bit channels)
    // are brought to 32 bits first; 32-bit sources keep their own layout.
    const QImage src = source.depth() == 32 ? source : source.convertToFormat(QImage::Format_ARGB32);
    QImage out(width, int(height), src.format());
    if (out.isNull()) return {};
    std::vector<int> column(static_cast<std::size_t>(width));
    // Worked out once and reused for each row. As x stays below width, the result stays below w:
    // for w = 1920 and width = 360, the last x, 359, gives 1914.
    for (qint64 x = 0; x < width; ++x) column[std::size_t(x)] = int(x * w / width);
    for (qint64 y = 0; y < height; ++y) {
        // constScanLine does not detach, so pixels that src shares with source are not copied.
        const auto* from = reinterpret_cast<const quint32*>(src.constScanLine(int(y * h / height)));
        auto* to = reinterpret_cast<quint32*>(out.scanLine(int(y)));
        for (int x = 0; x < width; ++x) to[x] = from[column[std::size_t(x)]];
    }
    return out;
}

QByteArray makeThumbnail(const QByteArray& shot) {
    const auto header = readPngHeader({reinterpret_cast<const std::uint8_t*>(shot.constData()), std::size_t(shot.size())});
    if (!header || !fitsDecodeLimit(*header)) return {};

    QBuffer in;
    in.setData(shot);
    in.open(QIODevice::ReadOnly);
    QImageReader reader(&in, "png");
    // Qt's own ceiling (256 MB by default) would refuse pictures our limit accepts.
    reader.setAllocationLimit(int(kMaxDecodeBytes >> 20));
    const QImage picture = reader.read();
    // A header within the limits says nothing about the data after it, so decoding can still fail.
    if (picture.isNull()) return {};

    const QImage thumb = scaleNearest(picture, kThumbWidth);
    if (thumb.isNull()) return {};
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    if (!writer.write(thumb)) return {};
    return png;
}

}  // namespace quorvane::history
