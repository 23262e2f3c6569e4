#include "image/png_encoder.h"

#include "image/parallel_deflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <exception>
#include <new>
#include <system_error>
#include <thread>

namespace quorvane::image {
namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// The length field counts the data alone, while the CRC covers type and data, hence size + 4. The
// start is kept as an index because the inserts may move the vector's storage.
void putChunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
    putU32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size) out.insert(out.end(), data, data + size);
    putU32(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// Each filter is its own plain loop over bytes so the compiler vectorises it; rows are
// filtered from RGB copies of the current and previous rows.
using Row = std::uint8_t*;
using CRow = const std::uint8_t*;

inline std::uint32_t cost(CRow v, std::size_t n) {
    // libpng's measure: the filtered bytes taken as signed values, summed by magnitude.
    std::uint32_t sum = 0;
    // A byte of 255 stands for -1 and adds 1; the largest single cost is 128, for the byte 128.
    for (std::size_t i = 0; i < n; ++i) sum += v[i] < 128 ? v[i] : 256 - v[i];
    return sum;
}

void filterNone(CRow cur, CRow, std::size_t n, Row out) { std::memcpy(out, cur, n); }

void filterSub(CRow cur, CRow, std::size_t n, Row out) {
    // The first pixel has no left neighbour, which counts as zero, so it is copied. Later
    // differences wrap modulo 256 (5 - 10 is stored as 251), and a decoder undoes them by adding
    // modulo 256.
    std::memcpy(out, cur, 3);
    for (std::size_t i = 3; i < n; ++i) out[i] = static_cast<std::uint8_t>(cur[i] - cur[i - 3]);
}

void filterUp(CRow cur, CRow prev, std::size_t n, Row out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
}

void filterAverage(CRow cur, CRow prev, std::size_t n, Row out) {
    for (std::size_t i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(cur[i] - (prev[i] >> 1));
    // The sum needs its ninth bit: 200 and 100 average to 150, but cut to eight bits first they
    // would give 22.
    for (std::size_t i = 3; i < n; ++i)
        out[i] = static_cast<std::uint8_t>(cur[i] - ((unsigned(cur[i - 3]) + prev[i]) >> 1));
}

void filterPaeth(CRow cur, CRow prev, std::size_t n, Row out) {
    for (std::size_t i = 0; i < 3; ++i) out[i] = static_cast<std::uint8_t>(cur[i] - prev[i]);
    for (std::size_t i = 3; i < n; ++i) {
        const int a = cur[i - 3], b = prev[i], c = prev[i - 3];
        // Distances from the estimate a + b - c to each neighbour, simplified. With a = 10, b =
        // 20, c = 12 the estimate is 18 and the distances are 8, 2 and 6, so b is the prediction.
        // Ties must go to a, then b, then c, as a decoder resolves them the same way.
        const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        out[i] = static_cast<std::uint8_t>(cur[i] - pred);
    }
}

void rgbRow(const platform::RgbaImage& image, std::size_t y, Row out) {
    // Rows are taken as packed, with no padding between them; encodePng's size check guarantees
    // this.
    const std::uint8_t* src = image.pixels.data() + y * static_cast<std::size_t>(image.width) * 4;
    for (std::size_t x = 0; x < static_cast<std::size_t>(image.width); ++x) {
        out[3 * x] = src[4 * x];
        out[3 * x + 1] = src[4 * x + 1];
        out[3 * x + 2] = src[4 * x + 2];
    }
}

/// Filters rows [y0, y1) into `filtered` (each row its type byte and bytes).
void filterRows(const platform::RgbaImage& image, PngFilter mode, std::size_t y0, std::size_t y1,
                std::uint8_t* filtered) {
    using Fn = void (*)(CRow, CRow, std::size_t, Row);
    // The index is the type number stored in the row's first byte, so the order is fixed by the
    // PNG format.
    static constexpr Fn kFilters[5] = {filterNone, filterSub, filterUp, filterAverage, filterPaeth};
    const std::size_t n = static_cast<std::size_t>(image.width) * 3;
    // The current and previous rows alternate between the two buffers by the parity of y, so no
    // row is copied to become the previous one.
    std::vector<std::uint8_t> rows[2] = {std::vector<std::uint8_t>(n), std::vector<std::uint8_t>(n)};
    std::vector<std::uint8_t> zero(n, 0), trial(n);
    // A range that starts inside the picture needs the unfiltered row above it. Row 0 has none and
    // uses zeros instead.
    if (y0 > 0) rgbRow(image, y0 - 1, rows[(y0 - 1) & 1].data());
    for (std::size_t y = y0; y < y1; ++y) {
        Row cur = rows[y & 1].data();
        CRow prev = y ? rows[(y - 1) & 1].data() : zero.data();
        rgbRow(image, y, cur);
        // The offset counts from the top of the picture, not from y0, so both threads pass the
        // same buffer start.
        Row row = filtered + y * (n + 1);
        if (mode == PngFilter::Sub) {
            row[0] = 1;
            filterSub(cur, prev, n, row + 1);
            continue;
        }
        // Start with the best so far written in place; try the others in a side buffer.
        row[0] = 0;
        filterNone(cur, prev, n, row + 1);
        std::uint32_t best = cost(row + 1, n);
        for (int type = 1; type <= 4; ++type) {
            kFilters[type](cur, prev, n, trial.data());
            const std::uint32_t c = cost(trial.data(), n);
            // Strictly less, so on a tie the lower type number stays.
            if (c < best) {
                best = c;
                row[0] = static_cast<std::uint8_t>(type);
                std::memcpy(row + 1, trial.data(), n);
            }
        }
    }
}

/// Filters every row into `filtered`. Rows filter independently of each other's results, so
/// the picture is cut into bands of rows filtered side by side: adaptive filtering tries five
/// filters per row, on 1080p about 11 ms on two threads against 3 ms on eight (bench/capture),
/// which made it the larger part of the encoding. A band has at least kMinBandRows rows, and
/// there are at most kMaxBands: eight already bring 1080p to 3 ms, next to 6 ms of deflate.
void filterInBands(const platform::RgbaImage& image, PngFilter mode, std::uint8_t* filtered) {
    constexpr std::size_t kMinBandRows = 64;
    constexpr std::size_t kMaxBands = 8;
    const std::size_t h = static_cast<std::size_t>(image.height);
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::clamp<std::size_t>(std::min(cores, h / kMinBandRows), 1, kMaxBands);
    struct Band {
        std::size_t y0, y1;
        std::exception_ptr failure;
        bool helped = false;  // filtered by a helper thread
    };
    std::vector<Band> bands(count);
    for (std::size_t i = 0; i < count; ++i) bands[i] = {h * i / count, h * (i + 1) / count, nullptr, false};
    const auto run = [&](Band& band) {
        try {
            filterRows(image, mode, band.y0, band.y1, filtered);
        } catch (...) {
            band.failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(count - 1);  // no reallocation below: adding a thread cannot throw but for the thread
    for (std::size_t i = 1; i < count; ++i) {
        try {
            helpers.emplace_back(run, std::ref(bands[i]));
            bands[i].helped = true;
        } catch (const std::system_error&) {
            // No thread to be had: this one filters the band.
        }
    }
    // Every helper is joined before anything is rethrown: a thread left joinable would end
    // the process.
    for (Band& band : bands)
        if (!band.helped) run(band);
    for (std::thread& helper : helpers) helper.join();
    for (const Band& band : bands)
        if (band.failure) std::rethrow_exception(band.failure);
}

}  // namespace

PngResult encodePng(const platform::RgbaImage& image, const PngOptions& options) {
    PngResult result;
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        result.error = "invalid picture size " + std::to_string(image.width) + "x" + std::to_string(image.height);
        return result;
    }
    const std::size_t w = static_cast<std::size_t>(image.width);
    const std::size_t h = static_cast<std::size_t>(image.height);
    const std::size_t rowBytes = w * 3;
    try {
        platform::BigBuffer filtered((rowBytes + 1) * h);
        filterInBands(image, options.filter, filtered.data());

        const platform::BigBuffer zlib = zlibCompress(filtered.data(), filtered.size(), options.level,
                                                        std::max(1u, std::thread::hardware_concurrency()));
        if (zlib.empty() || zlib.size() > 0x7fffffff) {
            result.error = "deflate failed";
            return result;
        }

        std::uint8_t ihdr[13];
        const auto be32 = [](std::uint8_t* p, std::uint32_t v) {
            p[0] = static_cast<std::uint8_t>(v >> 24), p[1] = static_cast<std::uint8_t>(v >> 16);
            p[2] = static_cast<std::uint8_t>(v >> 8), p[3] = static_cast<std::uint8_t>(v);
        };
        be32(ihdr, static_cast<std::uint32_t>(w));
        be32(ihdr + 4, static_cast<std::uint32_t>(h));
        ihdr[8] = 8;   // bits per channel
        ihdr[9] = 2;   // truecolour
        ihdr[10] = 0;  // deflate
        ihdr[11] = 0;  // adaptive filtering
        ihdr[12] = 0;  // no interlace
        result.bytes.reserve(zlib.size() + 64);
        result.bytes.insert(result.bytes.end(), kSignature, kSignature + 8);
        putChunk(result.bytes, "IHDR", ihdr, sizeof ihdr);
        putChunk(result.bytes, "IDAT", zlib.data(), zlib.size());
        putChunk(result.bytes, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        result.bytes.clear();
        result.error = "out of memory";
    }
    return result;
}

}  // namespace quorvane::image
