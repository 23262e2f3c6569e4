// The PNG writer and base64 against Qt's decoders.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include "image/base64.h"
#include "image/png_encoder.h"
#include "support/sanitizer_build.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

using namespace quorvane;

namespace {

// Builds the same picture for the same size. Rows are packed with no padding, so pixel (x, y)
// starts at byte (y * w + x) * 4: in a picture 257 wide, (2, 1) starts at 1036. The casts to
// size_t make the products 64-bit where size_t is.
platform::RgbaImage pattern(int w, int h) {
    platform::RgbaImage img{w, h, platform::BigBuffer(std::size_t(w) * h * 4)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = img.pixels.data() + (std::size_t(y) * w + x) * 4;
            // Smooth areas, edges and noise, so every filter type gets chosen somewhere.
            p[0] = static_cast<std::uint8_t>(x < w / 2 ? x * 3 : (x * 7919 + y * 104729) >> 3);
            // Wraps at 256, which adds sharp edges to the steps every 8 columns: at y = 0 the
            // value is 240 for x = 48 and 280 - 256 = 24 for x = 56.
            p[1] = static_cast<std::uint8_t>(y * 5 + (x / 8) * 40);
            p[2] = static_cast<std::uint8_t>((x + y) % 3 ? 200 : 17);
            p[3] = static_cast<std::uint8_t>(x);  // ignored: captures are opaque
        }
    return img;
}

}  // namespace

// An empty {} for options leaves the encoder's own defaults in force.
struct PngCase {
    int width, height;
    image::PngOptions options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// PngCase.
void PrintTo(const PngCase& c, std::ostream* os) {
    *os << c.width << "x" << c.height << " level " << c.options.level << " filter " << static_cast<int>(c.options.filter);
}

class PngRoundTrip : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixels) {
    const auto [w, h, options] = GetParam();
    const platform::RgbaImage img = pattern(w, h);
    const image::PngResult png = image::encodePng(img, options);
    ASSERT_TRUE(png.ok()) << png.error;
    const QImage back = QImage::fromData(png.bytes.data(), int(png.bytes.size()), "PNG");
    // QImage::fromData gives a null image when decoding fails, so a broken PNG stops here, before
    // the pixel loop reads out of range.
    ASSERT_EQ(back.size(), QSize(w, h));
    // The source alpha varies with x, so an encoder that wrote it out would be caught here.
    EXPECT_FALSE(back.hasAlphaChannel());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = img.pixels.data() + (std::size_t(y) * w + x) * 4;
            // qRgb sets alpha to 255, which is also what an image without alpha returns. ASSERT
            // ends the test at the first wrong pixel instead of reporting thousands.
            ASSERT_EQ(back.pixel(x, y), qRgb(p[0], p[1], p[2])) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(PngCase{1, 1, {}}, PngCase{3, 2, {}}, PngCase{257, 130, {}},
                                           PngCase{257, 130, {1, image::PngFilter::Sub}},
                                           PngCase{64, 200, {12, image::PngFilter::Adaptive}},
                                           // large enough for deflate to be split over the cores
                                           PngCase{901, 480, {}},
                                           // rows enough for the most filter bands, of uneven height
                                           PngCase{97, 1003, {}}));

TEST(PngEncoder, RejectsPicturesWhoseSizeDoesNotMatchTheirPixels) {
    // Nine rows of pixels for a height of ten: 360 bytes where 400 are needed.
    platform::RgbaImage bad{10, 10, platform::BigBuffer(10 * 9 * 4)};
    EXPECT_EQ(image::encodePng(bad).error, "invalid picture size 10x10");
    EXPECT_FALSE(image::encodePng(platform::RgbaImage{}).ok());
}

// Address space this process maps now, in bytes.
std::size_t mappedBytes() {
    // Stays 0 when the file cannot be opened or parsed, and the result is then 0 bytes. The first
    // field of statm counts pages, not bytes.
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE));
}

// Encoding under a cap on the address space that makes some allocation fail, on this thread
// or on a helper's: the encoder answers "out of memory" or a picture, and never ends the
// process. Each cap runs in a child process of its own.
TEST(PngEncoder, RunningOutOfMemoryAnywhereIsAnErrorNotTheEnd) {
#if QUORVANE_ASAN_BUILD || defined(__SANITIZE_THREAD__)
    // A cap on the address space cannot work there: the sanitizer maps terabytes of shadow.
    GTEST_SKIP() << "sanitizers reserve address space of their own";
#else
    const platform::RgbaImage img = pattern(1600, 1200);  // deflate splits it over the cores
    // The 7,680,000 bytes of the picture are mapped before the fork, so they count in
    // mappedBytes() and not against these megabytes.
    for (std::size_t extraMb : {1, 4, 8, 12, 16, 20, 24, 32, 40, 48, 64, 96, 128}) {
        // The child inherits a copy of unflushed stdio buffers, so text left in them could come
        // out twice.
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child reports through its exit code: 0 for a picture, 1 for "out of memory", 2 for
        // another error, 3 when the cap could not be set. It leaves by _exit, which skips the exit
        // handlers and static destructors inherited from the test program.
        if (child == 0) {
            // Measured in the child, after the fork, so the margin is counted from what this
            // process maps itself.
            const rlim_t cap = mappedBytes() + extraMb * 1024 * 1024;
            const rlimit limit{cap, cap};
            if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
            const image::PngResult r = image::encodePng(img);
            if (r.ok()) _exit(0);
            _exit(r.error == "out of memory" ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // False when a signal killed the child, as SIGABRT does after an uncaught std::bad_alloc.
        ASSERT_TRUE(WIFEXITED(status)) << "with " << extraMb << " MB to spare the encoder ended the process (signal "
                                       << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
        // Codes 2 and 3 fail. EXPECT lets the remaining caps run.
        EXPECT_LE(WEXITSTATUS(status), 1) << "with " << extraMb << " MB to spare: unexpected outcome " << WEXITSTATUS(status);
    }
#endif
}

struct B64Case {
    const char* in;
    const char* out;
};

// Prints the expected text, since the input may hold bytes that are not printable, such as 0xfb.
void PrintTo(const B64Case& c, std::ostream* os) { *os << '"' << c.out << '"'; }

class Base64 : public ::testing::TestWithParam<B64Case> {};

TEST_P(Base64, StandardAlphabetWithPadding) {
    // The length comes from the terminating NUL, so a case cannot contain a zero byte.
    const std::string in = GetParam().in;
    EXPECT_EQ(image::base64Encode({reinterpret_cast<const std::uint8_t*>(in.data()), in.size()}), GetParam().out);
}

// The lengths cover each remainder modulo 3, hence two, one or no padding signs. The bytes fb ff
// bf split into the six-bit values 62, 63, 62, 63, the two places where the standard alphabet
// differs from the URL-safe one.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64,
                         ::testing::Values(B64Case{"", ""}, B64Case{"f", "Zg=="}, B64Case{"fo", "Zm8="},
                                           B64Case{"foo", "Zm9v"}, B64Case{"foob", "Zm9vYg=="},
                                           B64Case{"fooba", "Zm9vYmE="}, B64Case{"foobar", "Zm9vYmFy"},
                                           B64Case{"\xfb\xff\xbf", "+/+/"}));

TEST(Base64, LongInputIsOneLineThatQtDecodesStrictly) {
    // 100003 = 3 * 33334 + 1, so the long text ends in padding too.
    std::vector<std::uint8_t> bytes(100003);
    // i * 31 alone would repeat every 256 bytes; the shifted term changes the sequence every 128.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 7));
    const std::string text = image::base64Encode(bytes);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // With this option Qt returns an empty array on an illegal character instead of skipping it,
    // so the comparison below fails.
    const QByteArray back = QByteArray::fromBase64(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_EQ(back, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}
