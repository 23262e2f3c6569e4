#pragma once
// PNG writer for screen pictures: 8-bit truecolour without alpha (every captured pixel is
// opaque), no interlacing. Filtering and deflate are tuned for screen content; see
// bench/capture for the figures behind the defaults.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_source.h"

namespace quorvane::image {

enum class PngFilter {
    Sub,       // every row filtered with "sub": fastest, good on screens
    Adaptive,  // per row, the filter with the smallest sum of absolute values (as libpng does)
};

struct PngOptions {
    // Measured on screen-like pictures (bench/capture): adaptive filters at level 4 stay within
    // 3-4 % of libpng's default-level size at a third of its time; lower levels grow past 5 %.
    int level = 4;  // libdeflate level 1..12
    PngFilter filter = PngFilter::Adaptive;
};

struct PngResult {
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

/// Encodes RGBA pixels (alpha ignored) as a PNG file in memory.
PngResult encodePng(const platform::RgbaImage& image, const PngOptions& options = {});

}  // namespace quorvane::image
