/*
 * Turns bytes into base64 text and back. Encoding fills a string sized in advance, three bytes to
 * four characters. Decoding looks characters up in a table built at compile time, runs through all
 * groups but the last with one test each, then takes the last group apart by hand, because padding
 * is legal only there.
 */
#include "image/base64.h"

namespace quorvane::image {

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t n = bytes.size();
    // Pre-filled with '=' so that the tail writes only the characters it has: one leftover byte
    // leaves two '=' standing, two leave one, and no input gives an empty string.
    std::string out((n + 2) / 3 * 4, '=');
    char* d = out.data();
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3, d += 4) {
        const std::uint32_t v = (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        d[0] = kAlphabet[v >> 18];
        d[1] = kAlphabet[(v >> 12) & 63];
        d[2] = kAlphabet[(v >> 6) & 63];
        d[3] = kAlphabet[v & 63];
    }
    if (i < n) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (i + 1 < n) v |= std::uint32_t(bytes[i + 1]) << 8;
        d[0] = kAlphabet[v >> 18];
        d[1] = kAlphabet[(v >> 12) & 63];
        if (i + 1 < n) d[2] = kAlphabet[(v >> 6) & 63];
    }
    return out;
}

namespace {

// 0..63 for the alphabet, -1 for everything else (including '=').
struct DecodeTable {
    std::int8_t value[256];
    constexpr DecodeTable() : value{} {
        for (int i = 0; i < 256; ++i) value[i] = -1;
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    }
};
constexpr DecodeTable kDecode;

Base64Decoded illegalAt(std::size_t offset) {
    return {{}, "illegal base64 data at input byte " + std::to_string(offset)};
}

}  // namespace

Base64Decoded base64DecodeStrict(std::string_view text) {
    const std::size_t n = text.size();
    // The cast keeps characters from 0x80 up from becoming negative indexes where char is signed.
    const auto at = [&](std::size_t i) { return kDecode.value[static_cast<unsigned char>(text[i])]; };
    // Every group but the last is four alphabet characters.
    const std::size_t full = n >= 4 ? n - 4 : 0;
    Base64Decoded out;
    out.bytes.resize(n / 4 * 3);
    std::uint8_t* d = out.bytes.data();
    std::size_t i = 0;
    for (; i < full; i += 4, d += 3) {
        const int a = at(i), b = at(i + 1), c = at(i + 2), e = at(i + 3);
        // -1 has its sign bit set, so the OR is negative exactly when at least one of the four is
        // illegal; the loop below is therefore sure to stop at the first.
        if ((a | b | c | e) < 0) {
            for (std::size_t k = i;; ++k)
                if (at(k) < 0) return illegalAt(k);
        }
        const std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12) | (std::uint32_t(c) << 6) | std::uint32_t(e);
        d[0] = static_cast<std::uint8_t>(v >> 16);
        d[1] = static_cast<std::uint8_t>(v >> 8);
        d[2] = static_cast<std::uint8_t>(v);
    }
    if (n == 0) return out;
    // The last group: a length that is not a multiple of four is cut short there.
    const std::size_t left = n - i;
    for (std::size_t k = i; k < n && k < i + 2; ++k)
        if (at(k) < 0) return illegalAt(k);
    if (left < 4) return illegalAt(n);
    const int a = at(i), b = at(i + 1);
    const char c3 = text[i + 2], c4 = text[i + 3];
    std::uint32_t v = (std::uint32_t(a) << 18) | (std::uint32_t(b) << 12);
    std::size_t bytes = 1;
    if (c3 == '=') {
        if (c4 != '=') return illegalAt(i + 3);
        // Two characters carry 12 bits but only 8 make the byte, so the other 4 must be zero:
        // "QQ==" gives v = 0x410000 and the byte 0x41, while "QR==" gives 0x411000 and is refused
        // at its second character.
        if (v & 0xffff) return illegalAt(i + 1);
    } else {
        if (at(i + 2) < 0) return illegalAt(i + 2);
        v |= std::uint32_t(at(i + 2)) << 6;
        bytes = 2;
        if (c4 == '=') {
            if (v & 0xff) return illegalAt(i + 2);
        } else {
            if (at(i + 3) < 0) return illegalAt(i + 3);
            v |= std::uint32_t(at(i + 3));
            bytes = 3;
        }
    }
    d[0] = static_cast<std::uint8_t>(v >> 16);
    if (bytes > 1) d[1] = static_cast<std::uint8_t>(v >> 8);
    if (bytes > 2) d[2] = static_cast<std::uint8_t>(v);
    // The buffer was sized for three bytes in every group; one is dropped for each '='.
    out.bytes.resize(out.bytes.size() - (3 - bytes));
    return out;
}

}  // namespace quorvane::image
