/*
 * Checks the strict base64 decoder from both sides. Encoder output must decode back to the same
 * bytes, while text that departs from the canonical form must fail with the exact input position
 * and yield no bytes.
 */
#include "image/base64.h"

#include <gtest/gtest.h>

#include <random>

using namespace quorvane::image;

namespace {

// Whatever the encoder writes decodes to the same bytes, at every length modulo three.
TEST(Base64Strict, DecodesWhatTheEncoderWrites) {
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 255u, 256u, 257u, 100001u}) {
        std::vector<std::uint8_t> bytes(n);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        const std::string text = base64Encode(bytes);
        const Base64Decoded d = base64DecodeStrict(text);
        ASSERT_TRUE(d.ok()) << n << ": " << d.error;
        EXPECT_EQ(d.bytes, bytes) << n;
    }
    // A known text whose groups use "/" and "+".
    const Base64Decoded known = base64DecodeStrict("aGVsbG8/Pj5+");
    ASSERT_TRUE(known.ok()) << known.error;
    EXPECT_EQ(std::string(known.bytes.begin(), known.bytes.end()), "hello?>>~");
}

// Text another decoder might let through, and the byte each is refused at.
TEST(Base64Strict, RefusesAnythingButCanonicalText) {
    struct Case {
        const char* text;
        const char* why;
        std::size_t at;
    };
    // Positions count from zero. In "QR==" the R stands for 17, binary 010001, whose low four bits
    // fall outside the single decoded byte and must be zero, so position 1 is reported. In "QUJ="
    // the J is 9, binary 001001, with two such bits, so position 2 is reported.
    const Case cases[] = {
        {"QQ", "missing padding", 2},
        {"QUJD QQ==", "a space", 4},
        {"QUJD\nQQ==", "a line break", 4},
        {"QQ==QUJD", "padding before the end", 2},
        {"Q===", "three padding characters", 1},
        {"QQ=A", "a character after padding", 3},
        {"QR==", "stray bits under one byte of padding", 1},
        {"QUI=QUJD", "padding in the first of two groups", 3},
        {"QUJ=", "stray bits under one padding character", 2},
        {"-_8=", "the URL-safe alphabet", 0},
        {"data:image/png;base64,QQ==", "a data-address prefix", 4},
        {"QUJDRA", "a group cut short", 6},
    };
    for (const Case& c : cases) {
        const Base64Decoded d = base64DecodeStrict(c.text);
        EXPECT_FALSE(d.ok()) << c.why;
        EXPECT_EQ(d.error, "illegal base64 data at input byte " + std::to_string(c.at)) << c.why;
        EXPECT_TRUE(d.bytes.empty()) << c.why;
    }
}

}  // namespace
