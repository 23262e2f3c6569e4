// Deflate split over several pieces and spliced into one zlib stream, checked with zlib's own
// decoder (which also checks the header and the Adler-32).
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "image/parallel_deflate.h"

using namespace quorvane;

namespace {

// Returns an empty vector when zlib refuses the stream. The buffer has one spare byte: output one
// byte too long still decodes and then differs in size, while anything longer does not fit and
// counts as a failure.
std::vector<std::uint8_t> inflateAll(const platform::BigBuffer& z, std::size_t expected) {
    std::vector<std::uint8_t> out(expected + 1);
    // In: the room in the buffer. Out: the number of bytes decoded.
    uLongf size = out.size();
    if (uncompress(out.data(), &size, z.data(), z.size()) != Z_OK) return {};
    out.resize(size);
    return out;
}

// PrintTo uses these values as indexes into its list of names, so the order of both must match.
enum class Content { Zeros, Noise, Screen, NoiseThenFlat };

std::vector<std::uint8_t> make(Content kind, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    // The fixed seed gives the same noise on every run, so a failing case can be repeated.
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < n; ++i) {
        switch (kind) {
            case Content::Zeros: v[i] = 0; break;
            // Incompressible: libdeflate stores it in uncompressed blocks.
            case Content::Noise: v[i] = static_cast<std::uint8_t>(rng()); break;
            // Repeats a layout of 291 bytes: 180 zeros, where i / 3 % 97 is below 60, then 111
            // varied bytes.
            case Content::Screen: v[i] = static_cast<std::uint8_t>((i / 3) % 97 < 60 ? 0 : (i * 31 / 7) ^ (i >> 12)); break;
            // The change halfway gives the compressor a reason to start a new block with other
            // codes.
            case Content::NoiseThenFlat: v[i] = i < n / 2 ? static_cast<std::uint8_t>(rng()) : 200; break;
        }
    }
    return v;
}

struct SpliceCase {
    Content content;
    std::size_t size;
    // Passed on as a request; a small input may still be compressed as one piece.
    unsigned pieces;
    int level;
};

void PrintTo(const SpliceCase& c, std::ostream* os) {
    const char* names[] = {"zeros", "noise", "screen", "noise then flat"};
    *os << names[static_cast<int>(c.content)] << ", " << c.size << " bytes in " << c.pieces << " pieces at level "
        << c.level;
}

class ZlibCompress : public ::testing::TestWithParam<SpliceCase> {};

TEST_P(ZlibCompress, SplicedStreamDecodesToTheInput) {
    const auto [content, size, pieces, level] = GetParam();
    const std::vector<std::uint8_t> data = make(content, size);
    const platform::BigBuffer z = image::zlibCompress(data.data(), data.size(), level, pieces);
    // The result is checked for emptiness before its first byte is read.
    ASSERT_FALSE(z.empty());
    // The first byte of a zlib header for deflate with a 32 KB window.
    EXPECT_EQ(z[0], 0x78);
    EXPECT_EQ(inflateAll(z, data.size()), data);
}

// 3,000,001 leaves a remainder of 1 when divided by 2 or by 3, so the pieces cannot all be equally
// long.
INSTANTIATE_TEST_SUITE_P(
    Pieces, ZlibCompress,
    ::testing::Values(SpliceCase{Content::Screen, 3'000'001, 2, 4}, SpliceCase{Content::Screen, 3'000'001, 3, 4},
                      SpliceCase{Content::Screen, 2'500'000, 4, 1}, SpliceCase{Content::Zeros, 3'000'000, 2, 4},
                      SpliceCase{Content::Noise, 1'500'000, 2, 4}, SpliceCase{Content::NoiseThenFlat, 2'000'000, 3, 6},
                      SpliceCase{Content::Screen, 100'000, 4, 4},  // too small to split: one piece
                      SpliceCase{Content::Screen, 1, 2, 4}));

TEST(ZlibCompress, SplittingCostsLittleSize) {
    const std::vector<std::uint8_t> data = make(Content::Screen, 4'000'000);
    const std::size_t whole = image::zlibCompress(data.data(), data.size(), 4, 1).size();
    const std::size_t split = image::zlibCompress(data.data(), data.size(), 4, 2).size();
    // Allows one per cent of growth: 1,000,000 bytes whole may become at most 1,010,000 split.
    EXPECT_LE(split, whole + whole / 100);
}

TEST(DeflateSplice, FindsTheLastBlockHeaderAndTheEndOfAStream) {
    const std::vector<std::uint8_t> data = make(Content::NoiseThenFlat, 1'000'000);
    libdeflate_compressor* c = libdeflate_alloc_compressor(4);
    // With a buffer of this bound the compression cannot run out of room, so the returned size is
    // not the 0 that means failure.
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(c, data.size()));
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);

    image::deflate_splice::StreamBounds bounds;
    ASSERT_TRUE(image::deflate_splice::findBounds(out.data(), out.size(), bounds));
    // endBit counts bits from the start of the stream and is rounded up to bytes: 81 bits take (81
    // + 7) / 8 = 11 bytes.
    EXPECT_EQ((bounds.endBit + 7) / 8, out.size()) << "the stream ends in its last byte";
    EXPECT_GT(bounds.lastHeaderBit, 0u) << "noise and flat parts make several blocks";
    // Deflate fills bytes from the lowest bit, so bit 19 is bit 3 of byte 2. A block header starts
    // with its final-block bit.
    EXPECT_EQ(out[bounds.lastHeaderBit / 8] >> (bounds.lastHeaderBit % 8) & 1, 1) << "the final-block mark";

    EXPECT_FALSE(image::deflate_splice::findBounds(out.data(), out.size() / 2, bounds)) << "cut short";
    // The first three bits are all ones: a final block of type 3, which deflate reserves as
    // invalid.
    const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_FALSE(image::deflate_splice::findBounds(garbage, sizeof garbage, bounds));
}

}  // namespace
