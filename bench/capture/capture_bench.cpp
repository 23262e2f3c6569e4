// Times a whole-display capture the way CaptureMonitor does it (grab, PNG, base64) on the
// running X display, and compares it with scrot writing the same screen to a file and with
// libpng's default-level encoding of the same pixels. Prints medians; asserts nothing.
//
//   capture_bench [--runs N] [--levels] [--scrot-dir DIR]
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../support/libpng_reference.h"
#include "image/base64.h"
#include "image/png_encoder.h"
#include "platform/screen_source.h"

using namespace quorvane;
using Clock = std::chrono::steady_clock;

namespace {

// Elapsed time in fractional milliseconds. Callers that need a stage to end at a certain point
// must store the result there, since every call reads the clock again.
double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Sorts its own copy, so the caller's samples stay in run order and front() is still the first run
// afterwards. An even count averages the two middle values: {9, 1, 4, 2} sorts to {1, 2, 4, 9} and
// gives 3. Needs at least one sample.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/// Whether `png` decodes (with libpng) to exactly the RGB of `img`.
bool decodesTo(const std::vector<std::uint8_t>& png, const platform::RgbaImage& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
    // Set between the two libpng calls: the format decides both what finish_read converts to and
    // what PNG_IMAGE_SIZE returns, here three bytes per pixel with no row padding.
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    // Has to come before the loop, which counts pixels by img's size and would run past rgb if the
    // PNG were smaller.
    if (int(image.width) != img.width || int(image.height) != img.height) return false;
    // The strides differ because the capture carries a fourth byte per pixel: pixel 2 compares
    // rgb[6..8] with pixels[8..10]. That fourth byte, pixels[11], is not compared.
    for (std::size_t i = 0, n = std::size_t(img.width) * img.height; i < n; ++i)
        if (std::memcmp(&rgb[3 * i], &img.pixels[4 * i], 3) != 0) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    bool levels = false;
    std::string scrotDir = std::filesystem::temp_directory_path().string();
    for (int i = 1; i < argc; ++i) {
        // An option that needs a value but comes last on the line matches no branch and is
        // ignored, as is any unknown argument; the defaults then stand.
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--levels")) levels = true;
        else if (!std::strcmp(argv[i], "--scrot-dir") && i + 1 < argc) scrotDir = argv[++i];
    }

    auto screen = platform::makeScreenSource();
    const std::vector<platform::ScreenRect> displays = screen->displays();
    if (displays.empty()) {
        std::fprintf(stderr, "no displays found\n");
        return 1;
    }
    const platform::ScreenRect rect = displays[0];
    std::printf("display 0: %dx%d, %d runs each, medians\n", rect.width(), rect.height(), runs);

    // Every capture operation asks for the display list first (one X connection each time).
    std::vector<double> listing;
    // Five samples per requested run, so the default of 9 gives 45.
    for (int r = 0; r < 5 * runs; ++r) {
        const auto t0 = Clock::now();
        if (screen->displays().empty()) return 1;
        listing.push_back(msSince(t0));
    }
    std::printf("display list: %.2f ms\n", median(listing));

    std::vector<double> grab, png, b64, total;
    std::size_t pngSize = 0, textSize = 0;
    bool intact = true;
    platform::RgbaImage pixels;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        // The display list is asked for again inside the timed span, so the grab figure includes
        // one listing, as a real capture call does.
        platform::CaptureResult shot = screen->captureRect(screen->displays()[0]);
        const double tg = msSince(t0);
        if (!shot.ok()) {
            std::fprintf(stderr, "capture failed: %s\n", shot.error.c_str());
            return 1;
        }
        const auto t1 = Clock::now();
        image::PngResult encoded = image::encodePng(shot.image);
        const double tp = msSince(t1);
        const auto t2 = Clock::now();
        const std::string text = image::base64Encode(encoded.bytes);
        const double tb = msSince(t2);
        // The total is read here, before the decode check below, so checking the first picture
        // adds nothing to it. It runs from t0 and so spans all three stages.
        grab.push_back(tg), png.push_back(tp), b64.push_back(tb), total.push_back(msSince(t0));
        pngSize = encoded.bytes.size(), textSize = text.size();
        // Only the first run is verified and kept. The check must precede the move, which takes
        // the pixels out of shot. The libpng reference and the level table later encode this same
        // picture, so their sizes can be compared.
        if (r == 0) {
            intact = decodesTo(encoded.bytes, shot.image);
            pixels = std::move(shot.image);
        }
    }

    std::vector<double> scrot;
    const std::string file = scrotDir + "/quorvane-bench-scrot.png";
    // --overwrite keeps every run on the one file name, which is the file measured and removed
    // below. The quotes let the folder contain spaces.
    const std::string cmd = "scrot --overwrite '" + file + "' >/dev/null 2>&1";
    for (int r = 0; r < runs; ++r) {
        const auto t0 = Clock::now();
        // std::system goes through a shell, so each sample includes starting the shell and scrot
        // as well as the capture itself.
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "scrot failed\n");
            // Drops the samples already taken: an empty list is what tells the code below to skip
            // the file size and the scrot row. The rest of the benchmark still runs.
            scrot.clear();
            break;
        }
        scrot.push_back(msSince(t0));
    }
    // file_size throws for a missing file, so it is asked only after every scrot run succeeded,
    // and before the file is removed.
    const std::size_t scrotSize = scrot.empty() ? 0 : std::filesystem::file_size(file);
    std::filesystem::remove(file);

    std::vector<double> ref;
    std::size_t refSize = 0;
    // A third of the runs but never fewer than three: 9 runs give 3, 30 give 10.
    for (int r = 0; r < std::max(3, runs / 3); ++r) {
        const auto t0 = Clock::now();
        refSize = bench::libpngDefault(pixels.pixels.data(), pixels.width, pixels.height).size();
        ref.push_back(msSince(t0));
    }

    // The median of the per-run totals, not the sum of the stage medians, so the rows above it
    // need not add up to it exactly.
    const double whole = median(total);
    std::printf("  grab          %8.1f ms   (first in the process, nothing kept yet: %.1f ms)\n", median(grab),
                grab.front());
    std::printf("  png encode    %8.1f ms   %zu bytes   decodes to the captured pixels: %s\n", median(png), pngSize,
                intact ? "yes" : "NO");
    std::printf("  base64        %8.1f ms   %zu chars\n", median(b64), textSize);
    std::printf("  whole call    %8.1f ms   (first: %.1f ms)\n", whole, total.front());
    if (!scrot.empty())
        std::printf("  scrot to file %8.1f ms   %zu bytes   whole call / scrot = %.2f (target <= 0.50)\n",
                    median(scrot), scrotSize, whole / median(scrot));
    // Compares sizes, not times: 1,040,000 bytes against libpng's 1,000,000 prints 1.040 and meets
    // the target. pngSize is from the last run while refSize is from the first run's pixels, so a
    // screen that changes in between shifts the ratio.
    std::printf("  libpng level 6 (default) %8.1f ms   %zu bytes   our PNG / libpng = %.3f (target <= 1.050)\n",
                median(ref), refSize, double(pngSize) / double(refSize));

    if (levels) {
        std::printf("  level table (filter, level: median ms, bytes, size / libpng)\n");
        for (auto filter : {image::PngFilter::Sub, image::PngFilter::Adaptive}) {
            for (int level : {1, 2, 3, 4, 5, 6, 7, 8, 9}) {
                std::vector<double> t;
                std::size_t size = 0;
                for (int r = 0; r < 3; ++r) {
                    const auto t0 = Clock::now();
                    // Encodes the kept first capture, the one refSize was measured on, so the last
                    // column compares like with like across all 18 rows.
                    size = image::encodePng(pixels, {level, filter}).bytes.size();
                    t.push_back(msSince(t0));
                }
                std::printf("    %-8s %2d: %7.1f ms %9zu bytes  %.3f\n",
                            filter == image::PngFilter::Sub ? "sub" : "adaptive", level, median(t), size,
                            double(size) / double(refSize));
            }
        }
    }
    return 0;
}
