#include "image/parallel_deflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

namespace quorvane::image {
namespace deflate_splice {

bool findBounds(const std::uint8_t* stream, std::size_t size, StreamBounds& bounds) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(stream);
    z.avail_in = static_cast<uInt>(size);
    std::uint8_t scratch[64 * 1024];
    bounds.lastHeaderBit = 0;
    bool ended = false;
    for (;;) {
        z.next_out = scratch;
        z.avail_out = sizeof scratch;
        const int rc = inflate(&z, Z_BLOCK);
        if (rc != Z_OK) break;  // Z_STREAM_END comes only after the boundary below; else a fault
        // data_type: unread bits held back (0..7 at a boundary), +64 once the block being read
        // is marked final, +128 at a block boundary. Bits read = bytes taken * 8 - bits held.
        if (!(z.data_type & 128)) continue;
        const std::size_t bit = (size - z.avail_in) * 8 - static_cast<std::size_t>(z.data_type & 7);
        if (z.data_type & 64) {
            // Just past the final block's end code; what follows is only padding to a byte.
            bounds.endBit = bit;
            ended = true;
            break;
        }
        bounds.lastHeaderBit = bit;
    }
    inflateEnd(&z);
    return ended && bounds.lastHeaderBit < bounds.endBit;
}

}  // namespace deflate_splice

namespace {

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorDeleter>;

/// One piece compressed as raw deflate, and for every piece but the last, its bounds.
struct Piece {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    bool last = false;
    platform::BigBuffer out;
    std::size_t outSize = 0;
    deflate_splice::StreamBounds bounds;
    bool ok = false;
};

void compressPieceOrThrow(Piece& piece, int level) {
    const Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor) return;
    piece.out.resize(libdeflate_deflate_compress_bound(compressor.get(), piece.size));
    piece.outSize =
        libdeflate_deflate_compress(compressor.get(), piece.data, piece.size, piece.out.data(), piece.out.size());
    if (piece.outSize == 0) return;
    if (piece.last) {
        piece.ok = true;
        return;
    }
    piece.ok = deflate_splice::findBounds(piece.out.data(), piece.outSize, piece.bounds) &&
               (piece.out[piece.bounds.lastHeaderBit / 8] >> (piece.bounds.lastHeaderBit % 8) & 1);
}

/// Compresses a piece; a failure of any kind (memory above all) leaves it not ok. Runs on
/// helper threads, where an exception let out would end the process.
void compressPiece(Piece& piece, int level) noexcept {
    try {
        compressPieceOrThrow(piece, level);
    } catch (...) {
        piece.out = platform::BigBuffer();
        piece.ok = false;
    }
}

/// The bytes that carry a non-last piece: its bits up to its end with the final-block mark
/// cleared, then an empty stored block, whose header and padding fill the last byte and whose
/// length fields (00 00 ff ff) leave the next piece starting on a byte boundary.
std::size_t joinedSize(const Piece& p) {
    return p.last ? p.outSize : (p.bounds.endBit + 3 + 7) / 8 + 4;
}

std::uint8_t* appendPiece(std::uint8_t* dst, Piece& p) {
    if (p.last) {
        std::memcpy(dst, p.out.data(), p.outSize);
        return dst + p.outSize;
    }
    const std::size_t end = p.bounds.endBit;
    p.out[p.bounds.lastHeaderBit / 8] &= static_cast<std::uint8_t>(~(1u << (p.bounds.lastHeaderBit % 8)));
    const std::size_t bytes = (end + 3 + 7) / 8;  // room for the stored block's 3 header bits
    const std::size_t copied = (end + 7) / 8;
    std::memcpy(dst, p.out.data(), copied);
    if (end % 8) dst[copied - 1] &= static_cast<std::uint8_t>((1u << (end % 8)) - 1);  // header 000, padding 0
    std::memset(dst + copied, 0, bytes - copied);
    dst += bytes;
    const std::uint8_t lengths[4] = {0x00, 0x00, 0xff, 0xff};
    std::memcpy(dst, lengths, 4);
    return dst + 4;
}

platform::BigBuffer compressWhole(const std::uint8_t* data, std::size_t size, int level) {
    const Compressor compressor(libdeflate_alloc_compressor(level));
    if (!compressor) return {};
    platform::BigBuffer out(libdeflate_zlib_compress_bound(compressor.get(), size));
    const std::size_t n = libdeflate_zlib_compress(compressor.get(), data, size, out.data(), out.size());
    if (n == 0) return {};
    out.resize(n);
    return out;
}

// Below this a single piece is quicker than starting threads.
constexpr std::size_t kMinPiece = 256 * 1024;

}  // namespace

platform::BigBuffer zlibCompress(const std::uint8_t* data, std::size_t size, int level, unsigned pieces) {
    pieces = static_cast<unsigned>(std::min<std::size_t>(pieces, size / kMinPiece));
    if (pieces < 2) return compressWhole(data, size, level);

    // Every piece but the last is also decoded to find its bounds (about a tenth of the time
    // compressing it takes), so the last piece is made a little larger to finish together.
    std::vector<Piece> parts(pieces);
    const double lastShare = 1.1 / (pieces - 1 + 1.1);
    const std::size_t lastSize = static_cast<std::size_t>(size * lastShare);
    const std::size_t each = (size - lastSize) / (pieces - 1);
    std::size_t offset = 0;
    for (unsigned i = 0; i < pieces; ++i) {
        parts[i].data = data + offset;
        parts[i].size = i + 1 < pieces ? each : size - offset;
        parts[i].last = i + 1 == pieces;
        offset += parts[i].size;
    }

    std::vector<std::thread> helpers;
    try {
        for (unsigned i = 1; i < pieces; ++i) helpers.emplace_back(compressPiece, std::ref(parts[i]), level);
    } catch (const std::exception&) {
        // Could not start a thread: those started finish their piece, and all is done in one.
        for (std::thread& t : helpers) t.join();
        return compressWhole(data, size, level);
    }
    compressPiece(parts[0], level);
    for (std::thread& t : helpers) t.join();
    if (!std::all_of(parts.begin(), parts.end(), [](const Piece& p) { return p.ok; }))
        return compressWhole(data, size, level);

    // Two bytes of zlib header, the pieces one after another, four bytes of Adler-32.
    std::size_t total = 2 + 4;
    for (const Piece& p : parts) total += joinedSize(p);
    platform::BigBuffer out(total);
    out[0] = 0x78;  // deflate, 32 KB window
    out[1] = 0x5e;  // no preset dictionary; check bits for this pair
    std::uint8_t* dst = out.data() + 2;
    for (Piece& p : parts) dst = appendPiece(dst, p);
    const std::uint32_t adler = libdeflate_adler32(1, data, size);
    dst[0] = static_cast<std::uint8_t>(adler >> 24), dst[1] = static_cast<std::uint8_t>(adler >> 16);
    dst[2] = static_cast<std::uint8_t>(adler >> 8), dst[3] = static_cast<std::uint8_t>(adler);
    return out;
}

}  // namespace quorvane::image
