// EncodePicture: canvas pixels (RGBA, not premultiplied) to PNG, JPEG or WebP files.
#include "base/operation.h"
#include "output/picture_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstring>

using namespace quorvane;

namespace {

// Gives the pixels in the layout that encode takes: four bytes each in the order R, G, B, A, not
// premultiplied, rows joined without gaps. The result can be compared directly with the input.
QByteArray pixelsOf(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out;
    for (int y = 0; y < rgba.height(); ++y)
        out.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4);
    return out;
}

// Reads a file from memory and lets Qt detect the format from the content, since no name or type
// is passed. A file that cannot be read gives a null image, which callers notice as a wrong size
// or wrong pixels.
QImage decode(const QByteArray& file, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before read(), while the buffer still stands at the start of the file.
    if (format) *format = reader.format();
    return reader.read();
}

// A picture like a screenshot: flat panels, rows of small dark strokes like text, thin
// borders, a gradient bar and a noisy photo-like area.
QByteArray screenLike(int w, int h) {
    // The size is computed in qsizetype so that large pictures do not overflow int. The memory can
    // start uninitialized because the first loop below sets all the pixels.
    QByteArray px(qsizetype(w) * h * 4, Qt::Uninitialized);
    // A fixed seed gives the same picture on each run, which keeps the size comparisons
    // repeatable.
    QRandomGenerator rng(7);
    auto put = [&](int x, int y, int r, int g, int b) {
        char* p = px.data() + (qsizetype(y) * w + x) * 4;
        p[0] = char(r), p[1] = char(g), p[2] = char(b), p[3] = char(255);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The order of the branches decides the overlaps: the side panel is tested before the
            // borders, so the line at y == 40 starts right of the panel. With w = 300 the panel
            // covers x 0 to 59 and the vertical border is at x = 60.
            if (y < 40) put(x, y, 32, 33, 36);                             // title bar
            else if (x < w / 5) put(x, y, 240, 241, 243);                   // side panel
            else if (x == w / 5 || y == 40) put(x, y, 200, 200, 205);       // borders
            else put(x, y, 255, 255, 255);                                  // page
        }
    // "Text": short strokes in lines of 18 px.
    for (int line = 60; line + 12 < h * 2 / 3; line += 18)
        for (int x = w / 5 + 20; x < w - 40;) {
            // Words are 10 to 59 pixels wide; the inner loop clips them at the right margin, and
            // about a third of their pixels are dark.
            const int word = 10 + int(rng.bounded(50));
            for (int gx = x; gx < std::min(x + word, w - 40); ++gx)
                for (int gy = line; gy < line + 10; ++gy)
                    if (rng.bounded(3) == 0) put(gx, gy, 40, 40, 45);
            x += word + 6;
        }
    // Gradient bar and a photo-like patch in the lower third.
    for (int y = h * 2 / 3; y < h; ++y)
        for (int x = w / 5 + 1; x < w; ++x) {
            if (y < h * 2 / 3 + 20) {
                // With w = 300, red climbs from 90 at x = 61 to 209 at x = 299 while blue falls
                // from 180 to 101.
                put(x, y, 60 + x * 150 / w, 90, 200 - x * 100 / w);
            } else {
                // base runs from 100 to 179 and the noise adds 0 to 23, so the largest channel
                // value is 202 and nothing wraps in a byte.
                const int base = 100 + (x / 3 + y / 2) % 80;
                const int n = int(rng.bounded(24));
                put(x, y, base + n, base / 2 + n, 60 + n);
            }
        }
    return px;
}

}  // namespace

TEST(PictureEncoder, PngDecodesToExactlyThePixelsGivenAlphaIncluded) {
    // A translucent picture (alpha from 0 to 255, colours under alpha 0 too) and an opaque one
    // (the program's own encoder takes those).
    QByteArray translucent(64 * 48 * 4, Qt::Uninitialized);
    // The first pixel is (0, 37, 74, 111). A row of 64 pixels is 256 bytes, so i / 256 shifts the
    // pattern by one per row, and the second row starts with (1, 38, 75, 112).
    for (int i = 0; i < translucent.size(); ++i) translucent[i] = char((i * 37 + i / 256) & 0xff);
    const QByteArray opaque = screenLike(300, 200);
    const struct { const char* label; QByteArray pixels; int w, h; } rows[] = {
        {"translucent", translucent, 64, 48},
        {"opaque", opaque, 300, 200},
        {"one pixel", QByteArray("\x10\x20\x30\x40", 4), 1, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto file = PictureEncoder::encode(row.pixels, row.w, row.h, "image/png", 1.0);
        ASSERT_TRUE(file.ok()) << file.error().text().toStdString();
        QByteArray format;
        const QImage back = decode(file.value(), &format);
        EXPECT_EQ(format, "png");
        ASSERT_EQ(back.size(), QSize(row.w, row.h));
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole pixel arrays.
        EXPECT_TRUE(pixelsOf(back) == row.pixels) << "every pixel, alpha included, must come back";
    }
}

TEST(PictureEncoder, PngOfAScreenIsCloseToLibpngsDefaultLevel) {
    const int w = 1920, h = 1080;
    const QByteArray px = screenLike(w, h);
    auto ours = PictureEncoder::encode(px, w, h, "image/png", 1.0);
    ASSERT_TRUE(ours.ok());
    // Qt's PNG writer at its default is libpng at zlib's default level with adaptive filters.
    QByteArray reference;
    QBuffer buffer(&reference);
    buffer.open(QIODevice::WriteOnly);
    // The image wraps px without copying, so px has to stay alive and unchanged. RGBX expects 255
    // in the fourth byte, which screenLike writes; converting to RGB888 then leaves the reference
    // without an alpha channel.
    const QImage image(reinterpret_cast<const uchar*>(px.constData()), w, h, w * 4, QImage::Format_RGBX8888);
    ASSERT_TRUE(QImageWriter(&buffer, "png").write(image.convertToFormat(QImage::Format_RGB888)));
    RecordProperty("ours_bytes", int(ours.value().size()));
    RecordProperty("libpng_bytes", int(reference.size()));
    // Up to ten percent larger passes: against a reference of 500000 bytes, 550000 is the limit.
    EXPECT_LE(double(ours.value().size()), 1.10 * double(reference.size()))
        << "ours " << ours.value().size() << " bytes, libpng " << reference.size();
}

TEST(PictureEncoder, LossyFormatsGiveDecodableFilesOfTheRightSize) {
    const QByteArray px = screenLike(320, 240);
    QList<QByteArray> mimes{"image/jpeg"};
    // WebP writing depends on the image plugins installed with Qt, so it joins the list when Qt
    // reports it.
    if (QImageWriter::supportedMimeTypes().contains("image/webp")) mimes << "image/webp";
    for (const QByteArray& mime : mimes) {
        SCOPED_TRACE(mime.constData());
        auto high = PictureEncoder::encode(px, 320, 240, mime, 0.95);
        auto low = PictureEncoder::encode(px, 320, 240, mime, 0.1);
        ASSERT_TRUE(high.ok()) << high.error().text().toStdString();
        ASSERT_TRUE(low.ok());
        QByteArray format;
        const QImage back = decode(high.value(), &format);
        // Dropping the six characters of "image/" leaves the name the reader reports, such as
        // "jpeg".
        EXPECT_EQ(format, mime.mid(6));
        EXPECT_EQ(back.size(), QSize(320, 240));
        EXPECT_LT(low.value().size(), high.value().size()) << "the quality is passed on";
        // Close to the original: the title bar's colour survives within a few levels.
        const QRgb bar = back.pixel(100, 10);
        EXPECT_NEAR(qRed(bar), 32, 6);
        EXPECT_NEAR(qBlue(bar), 36, 6);
    }
}

TEST(PictureEncoder, JpegLaysTranslucentPixelsOverBlack) {
    QByteArray px;
    // The length is given because the fourth byte, the alpha, is zero. Were alpha ignored, these
    // pixels would decode as white, 255, and not near 0.
    for (int i = 0; i < 16 * 16; ++i) px.append("\xff\xff\xff\x00", 4);  // transparent white
    auto file = PictureEncoder::encode(px, 16, 16, "image/jpeg", 0.9);
    ASSERT_TRUE(file.ok());
    // The margin of 10 allows for JPEG's rounding.
    EXPECT_LT(qGray(decode(file.value()).pixel(8, 8)), 10);
}

TEST(PictureEncoder, RefusesWithClearTexts) {
    const QByteArray four(4, '\0');
    // The rows also pin the order of the checks. The oversized pictures come with 4 bytes, far too
    // few, yet the size is what gets reported. Zero width has matching empty data, so the size
    // check alone can refuse it. The format rows carry the right 4 bytes for 1x1.
    const struct { const char* label; QByteArray pixels; qint64 w, h; const char* mime; QString want; } rows[] = {
        {"zero width", {}, 0, 5, "image/png", "invalid picture size 0x5"},
        {"negative height", four, 1, -1, "image/png", "invalid picture size 1x-1"},
        {"too wide", four, 20000, 1, "image/png", "picture too large: 20000x1"},
        {"too many pixels", four, 10000, 10000, "image/png", "picture too large: 10000x10000"},
        {"bytes not width x height x 4", four, 2, 1, "image/png", "pixel data is 4 bytes, a 2x1 picture needs 8"},
        {"unknown format", four, 1, 1, "image/gif", "unsupported format: image/gif"},
        {"no format", four, 1, 1, "", "unsupported format: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        auto r = PictureEncoder::encode(row.pixels, row.w, row.h, row.mime, 1.0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), row.want);
    }
    // The counterpart of the lossy test: where Qt cannot write WebP, it is refused like an unknown
    // format.
    if (!QImageWriter::supportedMimeTypes().contains("image/webp")) {
        auto r = PictureEncoder::encode(four, 1, 1, "image/webp", 1.0);
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error().text(), "unsupported format: image/webp");
    }
}

// Through the operation as the page calls it: binary pixels in, the file as base64 out.
TEST(PictureEncoder, TheOperationAnswersWithBase64) {
    PictureEncoder encoder;
    const Operation op = operation("EncodePicture", encoder, &PictureEncoder::EncodePicture);
    // Two pixels, 8 bytes with zeros among them, hence the explicit length.
    const QByteArray px("\x00\x80\xff\xff\x01\x02\x03\x80", 8);
    auto r = op.invoke(CallArgs{CallArg::bytes(px), QJsonValue(2), QJsonValue(1), QJsonValue("image/png"), QJsonValue(1)});
    ASSERT_TRUE(r.ok()) << r.error().text().toStdString();
    // With this option a character outside the alphabet gives an empty result instead of being
    // skipped, so an answer that is not clean base64 fails the comparison.
    const QByteArray file = QByteArray::fromBase64(r.value().text().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_EQ(pixelsOf(decode(file)), px);

    auto bad = op.invoke(CallArgs{CallArg::bytes(px), QJsonValue(3), QJsonValue(1), QJsonValue("image/png"), QJsonValue(1)});
    ASSERT_FALSE(bad.ok());
    // Three pixels need 3 x 1 x 4 = 12 bytes. The operation puts its own prefix before the text
    // that encode gives.
    EXPECT_EQ(bad.error().text(), "encode picture failed: pixel data is 8 bytes, a 3x1 picture needs 12");
    // Text in place of bytes is refused while the arguments are being matched, even though "AAAA"
    // is valid base64, so the message lacks the encoder's prefix.
    auto text = op.invoke(QJsonArray{"AAAA", 1, 1, "image/png", 1});
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.error().text(), "bad arguments for EncodePicture: argument 1 must be binary data, got text");
}
