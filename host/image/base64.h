#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::image {

/// Standard alphabet, "=" padding, one line without breaks.
std::string base64Encode(std::span<const std::uint8_t> bytes);

struct Base64Decoded {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

/// The inverse of base64Encode and nothing more: the standard alphabet only, the length a
/// multiple of four, "=" only as the last one or two characters, no line breaks or spaces,
/// and no stray bits in the last group. The error names the first offending byte.
Base64Decoded base64DecodeStrict(std::string_view text);

}  // namespace quorvane::image
