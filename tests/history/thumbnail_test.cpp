// Thumbnails: the PNG header reader, the decode limit and the nearest-neighbour scaling.
#include "history/history_fixtures.h"
#include "history/thumbnail.h"

#include <gtest/gtest.h>

#include <span>

using namespace quorvane;
using namespace quorvane::history;
using namespace quorvane::testing;

namespace {

// The result points into b and copies nothing, so b must outlive it. A temporary argument lasts
// until the end of the full expression, which is long enough for the calls below.
std::span<const std::uint8_t> bytesOf(const QByteArray& b) {
    return {reinterpret_cast<const std::uint8_t*>(b.constData()), std::size_t(b.size())};
}

TEST(PngHeader, GivesTheDeclaredSizeOrNothing) {
    const QByteArray real = pngOf(positionPicture(37, 5));
    const auto size = readPngHeader(bytesOf(real));
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, 37u);
    EXPECT_EQ(size->height, 5u);

    const auto huge = readPngHeader(bytesOf(pngDeclaring(0xFFFFFFFFu, 70000)));
    ASSERT_TRUE(huge.has_value()) << "sizes are read as unsigned 32-bit numbers";
    EXPECT_EQ(huge->width, 0xFFFFFFFFu);
    EXPECT_EQ(huge->height, 70000u);

    // A PNG has 8 signature bytes, then the first chunk's length at offset 8, its type at 12, the
    // width at 16 and the height at 20. Each copy spoils one of these: the type, the low byte of
    // the length (13 becomes 14) or the 'P' of the signature.
    QByteArray otherChunkFirst = real;
    otherChunkFirst.replace(12, 4, "tEXt");
    QByteArray wrongLength = real;
    wrongLength[11] = 14;
    QByteArray wrongSignature = real;
    wrongSignature[1] = 'p';
    // The size ends at byte 24, so the 23-byte case is one byte short.
    const struct {
        const char* what;
        QByteArray bytes;
    } broken[] = {
        {"empty", {}},
        {"signature only", real.left(8)},
        {"header cut short", real.left(23)},
        {"wrong signature", wrongSignature},
        {"another chunk first", otherChunkFirst},
        {"header of the wrong length", wrongLength},
        {"not a PNG at all", QByteArray("GIF89a") + QByteArray(40, 'x')},
    };
    for (const auto& c : broken) EXPECT_FALSE(readPngHeader(bytesOf(c.bytes)).has_value()) << c.what;
}

TEST(DecodeLimit, AcceptsUpToEachSideAndTheByteCeiling) {
    // At four bytes a pixel, 16384 × 8192 gives 536,870,912 bytes, exactly the ceiling. One more
    // row breaks it though both sides are still allowed. For the largest pair the byte count would
    // wrap in 64 bits, so the sides have to be checked too.
    const struct {
        std::uint32_t w, h;
        bool fits;
    } cases[] = {
        {1, 1, true},          {3840, 2160, true},   {16384, 8192, true},  // 512 MB exactly
        {8192, 16384, true},   {16384, 8193, false},  {16384, 16384, false},
        {16385, 1, false},     {1, 16385, false},     {0, 100, false},
        {100, 0, false},       {0xFFFFFFFFu, 0xFFFFFFFFu, false},
    };
    for (const auto& c : cases) EXPECT_EQ(fitsDecodeLimit({c.w, c.h}), c.fits) << c.w << "x" << c.h;
}

TEST(ScaleNearest, SizesFollowTheIntegerRule) {
    // The height is h × 360 / w in whole numbers, but at least 1. For 4000 × 5 that is 1800 /
    // 4000, which would otherwise be 0.
    const struct {
        int w, h, thumbW, thumbH;
    } cases[] = {
        {1920, 1080, 360, 202},  // 202.5 rounded down
        {300, 2000, 300, 2000},  // not wider: unchanged
        {360, 10, 360, 10},      // exactly as wide: unchanged
        {4000, 5, 360, 1},       // 0.45 raised to 1
        {361, 361, 360, 360},
    };
    for (const auto& c : cases) {
        const QImage out = scaleNearest(positionPicture(c.w, c.h), kThumbWidth);
        EXPECT_EQ(out.size(), QSize(c.thumbW, c.thumbH)) << c.w << "x" << c.h;
    }
    EXPECT_TRUE(scaleNearest(QImage(), kThumbWidth).isNull()) << "an empty picture stays empty";
}

TEST(ScaleNearest, CopiesTheSourcePixelAtTheRoundedDownPosition) {
    for (const QSize size : {QSize(1920, 1080), QSize(4000, 5), QSize(1000, 3000)}) {
        // Each source pixel's colour holds its own position, so an output pixel tells where it was
        // copied from. Blending neighbours would give a wrong position.
        const QImage out = scaleNearest(positionPicture(size.width(), size.height()), kThumbWidth);
        ASSERT_EQ(out.width(), kThumbWidth);
        const qint64 w = size.width(), h = size.height(), W = out.width(), H = out.height();
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                // For 1920 columns, output column 100 comes from 100 × 1920 / 360 = 533.3, so
                // column 533.
                const QPoint expected(int(x * w / W), int(y * h / H));
                ASSERT_EQ(positionOf(out.pixel(x, y)), expected) << size.width() << "x" << size.height() << " at " << x
                                                                 << "," << y;
            }
    }
}

TEST(ScaleNearest, KeepsTransparencyAndWidensOtherLayouts) {
    QImage clear(720, 2, QImage::Format_ARGB32);
    // The colour is not black and the alpha is 0, so a conversion that drops alpha would show as
    // an opaque pixel.
    clear.fill(qRgba(10, 20, 30, 0));
    const QImage out = scaleNearest(clear, kThumbWidth);
    ASSERT_EQ(out.size(), QSize(360, 1));
    EXPECT_EQ(qAlpha(out.pixel(100, 0)), 0);

    QImage grey(720, 4, QImage::Format_Grayscale8);
    // Dividing by 3 keeps the brightest column at 719 / 3 = 239, within the 8 bits of a grey
    // pixel.
    for (int x = 0; x < 720; ++x)
        for (int y = 0; y < 4; ++y) grey.setPixel(x, y, qRgb(x / 3, x / 3, x / 3));
    const QImage greyOut = scaleNearest(grey, kThumbWidth);
    ASSERT_EQ(greyOut.size(), QSize(360, 2));
    EXPECT_EQ(qGray(greyOut.pixel(100, 1)), 200 / 3) << "pixel 100 comes from source column 200";
}

TEST(MakeThumbnail, DecodesOnlyPngsWithinTheLimit) {
    const QImage thumb = QImage::fromData(makeThumbnail(pngOf(positionPicture(1920, 1080))), "PNG");
    EXPECT_EQ(thumb.size(), QSize(360, 202));

    // 16385 × 1 decodes in a blink; only the limit keeps it from a thumbnail.
    QImage wide(16385, 1, QImage::Format_RGB32);
    wide.fill(Qt::red);
    EXPECT_TRUE(makeThumbnail(pngOf(wide)).isEmpty()) << "one pixel over the side limit";
    QImage widest(16384, 1, QImage::Format_RGB32);
    widest.fill(Qt::red);
    // The scaled height would be 360 / 16384, so it is raised to 1.
    EXPECT_EQ(QImage::fromData(makeThumbnail(pngOf(widest)), "PNG").size(), QSize(360, 1)) << "exactly at the limit";

    EXPECT_TRUE(makeThumbnail(QByteArray("not a picture")).isEmpty());
    // The first 200 bytes still hold a whole header with an allowed size, so the refusal has to
    // come from the decoding itself.
    EXPECT_TRUE(makeThumbnail(pngOf(positionPicture(400, 400)).left(200)).isEmpty()) << "a cut-off file";
    // The width of 20000 is over the side limit of 16384, so the header is enough to refuse it.
    EXPECT_TRUE(makeThumbnail(pngDeclaring(20000, 2000)).isEmpty());
}

}  // namespace
