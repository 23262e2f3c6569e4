#pragma once
// Thumbnails of history shots: at most 360 pixels wide, scaled by nearest neighbour, written
// as PNG. A shot is only decoded after its PNG header shows a picture of a size we are
// prepared to hold, so a small file that declares an enormous picture costs nothing.
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace quorvane::history {

inline constexpr int kThumbWidth = 360;
// The largest picture decoded for a thumbnail: each side and the pixels as 32-bit colours.
inline constexpr std::int64_t kMaxDecodeSide = 16384;
inline constexpr std::int64_t kMaxDecodeBytes = std::int64_t(512) << 20;

struct PngSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

/// The picture size a PNG file declares: the signature, then the IHDR chunk that must come
/// first. Nothing when the bytes do not start that way. Reads at most the first 24 bytes
/// and trusts none of them beyond that.
std::optional<PngSize> readPngHeader(std::span<const std::uint8_t> bytes);

/// Whether a picture of this size may be decoded: not empty, no side above kMaxDecodeSide
/// and at most kMaxDecodeBytes of 32-bit pixels.
bool fitsDecodeLimit(PngSize size);

/// The picture scaled down to `width` by nearest neighbour, or the picture itself when it is
/// not wider (or empty). The height is height × width ÷ source width, rounded down, at least
/// 1; target pixel (x, y) is source pixel (x × w ÷ W, y × h ÷ H), both rounded down.
QImage scaleNearest(const QImage& source, int width);

/// The thumbnail of a shot as PNG bytes; empty when the shot is not a PNG we decode (not a
/// PNG, damaged, or over the decode limit) or the thumbnail cannot be encoded.
QByteArray makeThumbnail(const QByteArray& shot);

}  // namespace quorvane::history
