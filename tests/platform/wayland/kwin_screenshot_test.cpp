// The pixels KWin's screenshot interface sends through its pipe, as its answer describes them.
#include "platform/wayland/kwin_screenshot.h"

#include <gtest/gtest.h>

namespace quorvane::platform::wayland {
namespace {

// Builds a complete answer map to go with the pixel bytes. `stride` is the length of a row in
// bytes, padding included, and `format` is a QImage::Format number. The refusal cases start from
// this map and spoil one part of it.
QVariantMap described(uint width, uint height, uint stride, uint format) {
    return {{QStringLiteral("type"), QStringLiteral("raw")}, {QStringLiteral("width"), width},
            {QStringLiteral("height"), height}, {QStringLiteral("stride"), stride}, {QStringLiteral("format"), format},
            {QStringLiteral("scale"), 1.0}, {QStringLiteral("screen"), QStringLiteral("Virtual-0")}};
}

TEST(KwinPicture, EachFormatKWinSendsIsReadRowByRowPaddingLeftOut) {
    struct Case {
        const char* what;
        uint format;
        // The last byte is 0xff in all the cases, so premultiplied and plain ARGB32 hold the same
        // bytes, and the expected colour, which qRgb makes opaque, fits the formats with alpha as
        // well as those without.
        QByteArray pixel;  // one pixel as it lies in the pipe
        QRgb expected;
    };
    const Case cases[] = {
        // 0xAARRGGBB words, little-endian: blue first.
        {"RGB32", QImage::Format_RGB32, QByteArray("\x30\x20\x10\xff", 4), qRgb(0x10, 0x20, 0x30)},
        {"ARGB32", QImage::Format_ARGB32, QByteArray("\x30\x20\x10\xff", 4), qRgb(0x10, 0x20, 0x30)},
        {"ARGB32 premultiplied", QImage::Format_ARGB32_Premultiplied, QByteArray("\x30\x20\x10\xff", 4),
         qRgb(0x10, 0x20, 0x30)},
        // Bytes in the order of their names.
        {"RGBX8888", QImage::Format_RGBX8888, QByteArray("\x10\x20\x30\xff", 4), qRgb(0x10, 0x20, 0x30)},
        {"RGBA8888", QImage::Format_RGBA8888, QByteArray("\x10\x20\x30\xff", 4), qRgb(0x10, 0x20, 0x30)},
    };
    for (const Case& c : cases) {
        // Two rows of three pixels, each row padded to 16 bytes with bytes that must not show.
        QByteArray data;
        // Three pixels of 4 bytes make 12, and 4 of padding make the 16 given as the stride. The
        // second row therefore starts at byte 16; a reader that took width times 4 as the row
        // length would start it at byte 12, in the 0x77 filler.
        for (int y = 0; y < 2; ++y) data += c.pixel.repeated(3) + QByteArray(4, '\x77');
        const Result<QImage> got = kwinPicture(data, described(3, 2, 16, c.format));
        // Must be an ASSERT: the checks below read the image, which a failed result does not have.
        ASSERT_TRUE(got.ok()) << c.what << ": " << got.error().text().toStdString();
        EXPECT_EQ(got->size(), QSize(3, 2)) << c.what;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) EXPECT_EQ(got->pixel(x, y), c.expected) << c.what << " at " << x << "," << y;
    }
}

TEST(KwinPicture, AnAnswerThatDoesNotFitItsBytesIsRefusedSayingWhy) {
    // Exactly two rows of 8 bytes, a full 2×2 picture at 4 bytes a pixel, so what is wrong in a
    // case below comes from its map.
    const QByteArray twoByTwo(16, '\x40');
    QVariantMap png = described(2, 2, 8, QImage::Format_ARGB32);
    png[QStringLiteral("type")] = QStringLiteral("png");
    QVariantMap sizeless = described(2, 2, 8, QImage::Format_ARGB32);
    sizeless.remove(QStringLiteral("height"));
    struct Case {
        const char* what;
        QVariantMap results;
        QByteArray data;
        const char* says;
    };
    // The exact text tells which check refused the picture. The wide one has a fitting stride,
    // 1048576 × 4 = 4194304, and is refused for its size although its bytes are short as well. The
    // last one needs 3 × 8 = 24 bytes and gets 16.
    const Case cases[] = {
        {"another type", png, twoByTwo, "KWin sent a picture of type \"png\""},
        {"no height", sizeless, twoByTwo, "KWin's answer lacks the picture's size or format"},
        {"no pixels", described(0, 2, 8, QImage::Format_ARGB32), twoByTwo, "KWin sent a picture of 0×2"},
        {"absurdly wide", described(1u << 20, 1, 1u << 22, QImage::Format_ARGB32), twoByTwo,
         "KWin sent a picture of 1048576×1"},
        {"three bytes a pixel", described(2, 2, 8, QImage::Format_RGB888), twoByTwo, "KWin sent pixels in format 13"},
        {"rows shorter than their pixels", described(2, 2, 4, QImage::Format_ARGB32), twoByTwo,
         "KWin sent rows of 4 bytes for 2 pixels"},
        {"a row missing", described(2, 3, 8, QImage::Format_ARGB32), twoByTwo, "KWin sent 16 bytes of a 2×3 picture"},
    };
    for (const Case& c : cases) {
        const Result<QImage> got = kwinPicture(c.data, c.results);
        ASSERT_FALSE(got.ok()) << c.what;
        EXPECT_EQ(got.error().text().toStdString(), c.says) << c.what;
    }
}

}  // namespace
}  // namespace quorvane::platform::wayland
