#include "image/base64.h"

namespace quorvane::image {

std::string base64Encode(std::span<const std::uint8_t> bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const std::size_t n = bytes.size();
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

}  // namespace quorvane::image
