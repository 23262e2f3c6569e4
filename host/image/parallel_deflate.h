#pragma once
// zlib streams compressed on several cores. libdeflate compresses fast but only whole buffers,
// one core each; here the buffer is cut into pieces compressed side by side, and the pieces'
// deflate streams are spliced into one: each piece but the last loses the "final block" mark
// on its last block and is followed by an empty stored block (as a zlib sync flush writes),
// which brings the next piece to a byte boundary. Compression loses only the context across
// a cut (32 KB per cut) and five bytes.
#include <cstddef>
#include <cstdint>

#include "platform/big_buffer.h"

namespace quorvane::image {

/// The zlib stream (header, deflate data, Adler-32) of `size` bytes at `data`, compressed with
/// libdeflate at `level` in up to `pieces` pieces at once. Empty on failure.
platform::BigBuffer zlibCompress(const std::uint8_t* data, std::size_t size, int level, unsigned pieces);

namespace deflate_splice {
/// Where a raw deflate stream's last block header starts and where the stream ends, in bits
/// from its start. Found by decoding the stream (zlib's inflate, output thrown away).
struct StreamBounds {
    std::size_t lastHeaderBit = 0;
    std::size_t endBit = 0;
};
bool findBounds(const std::uint8_t* stream, std::size_t size, StreamBounds& bounds);
}  // namespace deflate_splice

}  // namespace quorvane::image
