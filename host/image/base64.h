#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace quorvane::image {

/// Standard alphabet, "=" padding, one line without breaks.
std::string base64Encode(std::span<const std::uint8_t> bytes);

}  // namespace quorvane::image
